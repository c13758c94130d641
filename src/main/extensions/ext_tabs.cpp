/*
 * Carries out the tab requests of extensions and tells the engine when tabs or the window's focus
 * change. CoreTabs asks the engine for a view's id each time it needs one, so it has no map of its
 * own to keep up to date. Tab changes are passed on once connect_extension_tabs has run. Button
 * looks arrive through action_changed, are stored by extension id, and are read back through
 * action_look.
 */
#include "main/extensions/ext_tabs.h"

#include "main/server/internal_urls.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"

namespace vesk {

namespace {

// The tabs extensions see: page tabs the engine runs extensions in
// (private tabs and the browser's own pages never).
class CoreTabs final : public ExtensionTabs {
 public:
  explicit CoreTabs(AppState& s) : s_(s) {}
  ~CoreTabs() override {
    // The engine holds a raw pointer to this object, so it is withdrawn before the object goes,
    // unless the engine itself is already gone.
    if (s_.web) s_.web->extensions().set_tabs(nullptr);
  }

  std::vector<TabPlace> places() override {
    std::vector<TabPlace> out;
    for (Tab& t : s_.tabs.list) {
      auto id = ext_id(t);
      if (!id) continue;
      // The index counts the tabs extensions can see, not places in the browser's list: for page,
      // panel, page the two pages get 0 and 1.
      out.push_back({*id, static_cast<int>(out.size()), t.id == s_.tabs.active_tab});
    }
    return out;
  }

  Result<unsigned> open(const std::string& url, bool active) override {
    // An empty address skips this test and becomes the start page below.
    if (!url.empty() && is_internal_url(url)) return fail("Cannot open this address: " + url);
    TabId before = s_.tabs.active_tab;
    std::size_t count = s_.tabs.list.size();
    open_url(s_, url.empty() ? std::string(kStartUrl) : url, false);
    // A list that has not grown means that no tab was made; otherwise the last one is taken as the
    // new tab.
    if (s_.tabs.list.size() == count) return fail("The tab could not be opened.");
    Tab& made = s_.tabs.list.back();
    // The new tab was opened in front, so a background request goes back to the former tab,
    // provided it still exists.
    if (!active && find_tab(s_, before)) select_tab(s_, before, false);
    auto id = ext_id(made);
    if (!id) return fail("The tab could not be opened.");
    return *id;
  }

  Result<void> go(unsigned tab, const std::string& url) override {
    if (is_internal_url(url)) return fail("Cannot open this address: " + url);
    Tab* t = by_ext_id(tab);
    if (!t) return fail(no_tab(tab));
    t->view->load_url(url);
    return {};
  }

  Result<void> activate(unsigned tab) override {
    Tab* t = by_ext_id(tab);
    if (!t) return fail(no_tab(tab));
    select_tab(s_, t->id, true);
    push_bar_state(s_);
    return {};
  }

  Result<void> close(unsigned tab) override {
    Tab* t = by_ext_id(tab);
    if (!t) return fail(no_tab(tab));
    close_tab(s_, t->id);
    push_bar_state(s_);
    return {};
  }

  void action_changed(const std::string& id, const ActionLook& look) override {
    // The new look replaces the stored one whole; nothing is merged.
    s_.extensions.looks[id] = look;
    push_bar_state(s_);
  }

 private:
  // A tab with no view, a ghost or a panel has no id here. Such tabs are therefore left out of
  // places and not found by by_ext_id, which is also why go can use the view without testing it.
  std::optional<unsigned> ext_id(Tab& t) {
    if (!t.view || t.ghost || t.is_panel) return std::nullopt;
    return s_.web->extensions().tab_id(*t.view);
  }
  Tab* by_ext_id(unsigned id) {
    for (Tab& t : s_.tabs.list)
      if (ext_id(t) == id) return &t;
    return nullptr;
  }
  static std::string no_tab(unsigned id) { return "No tab with id: " + std::to_string(id) + "."; }

  AppState& s_;
};

}  // namespace

void connect_extension_tabs(AppState& s) {
  if (!s.web) return;
  s.extensions.tabs = std::make_shared<CoreTabs>(s);
  s.web->extensions().set_tabs(s.extensions.tabs.get());
}

void notice_tab_changes(AppState& s) {
  if (s.web && s.extensions.tabs) s.web->extensions().tabs_changed();
}

void window_focus_changed(AppState& s, bool focused) {
  if (s.web) s.web->extensions().window_focus(focused);
}

// The pointer leads into the looks map, so use it before that map changes.
const ActionLook* action_look(const AppState& s, const std::string& id) {
  auto it = s.extensions.looks.find(id);
  return it == s.extensions.looks.end() ? nullptr : &it->second;
}

}  // namespace vesk
