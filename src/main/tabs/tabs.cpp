/*
 * Keeps the open tabs as an ordered list in `s.tabs` and decides which one the window shows.
 * Opening makes the view first, adds the tab to the list, then calls select_tab, which shows that
 * view, hides the others in the list and refreshes the snapshots; a background link skips the
 * selection. One start page may wait outside the list as the spare, and open_url moves it in
 * instead of making a new view. Tabs are passed around by id, because a position or a `Tab&` may
 * no longer hold once the list changes.
 */
#include "main/tabs/tabs.h"

#include <algorithm>
#include <cctype>

#include "main/app/feature.h"
#include "main/app/geometry.h"
#include "main/app/layout.h"
#include "main/cleanup/cleanup_feature.h"
#include "main/ipc/toast.h"
#include "main/server/internal_urls.h"
#include "main/state/snapshots.h"
#include "main/views/navigation_rules.h"
#include "main/views/views.h"

namespace vesk {

namespace {

constexpr const char* kNewTabTitle = "Nouvel onglet";
constexpr const char* kPanelTitle = "R\xC3\xA9glages";

// Returns the size of the list when no tab has this id, so callers compare with the size before
// they index.
std::size_t index_of(const AppState& s, TabId id) {
  for (std::size_t i = 0; i < s.tabs.list.size(); ++i)
    if (s.tabs.list[i].id == id) return i;
  return s.tabs.list.size();
}

Rect content_bounds(AppState& s) {
  return content_rect(s.window->client_size(), side_column(s), false);
}

void show_shell_views(AppState& s, bool on) {
  if (s.bar.view) s.bar.view->set_visible(on);
  if (s.side && s.side->view) s.side->view->set_visible(on);
}

// The spare start page is drawn behind the active tab, so it is painted
// before anyone asks for it. A tab that has not drawn its first page yet
// shows what is behind it: the spare is put away until it has, so a tab
// opened from a link never flashes the start page.
void place_spare(AppState& s) {
  if (!s.tabs.spare_tab || !s.tabs.spare_tab->view) return;
  Tab* active = active_tab(s);
  if (!active || active->painted) s.tabs.spare_tab->view->set_visible_behind();
  else s.tabs.spare_tab->view->set_visible(false);
}

// Each call made while there is no spare moves the deadline to 1200 ms from now, so opening
// several tabs in a row puts the work off until after the last one. Nothing is planned once
// quitting has begun.
void schedule_spare(AppState& s) {
  if (!s.tabs.spare_tab && !s.lifecycle.quit_deadline) s.tabs.spare_deadline = s.platform->loop().now() + kSpareDelay;
}

constexpr std::size_t kClosedKept = 25;

// A page without a title of its own is named by its address in the strip:
// only the start page starts as "Nouvel onglet".
std::string first_title(const std::string& url) { return is_internal_url(url) ? kNewTabTitle : ""; }

// A tab with a new view on `url` (or on a closed tab's history), not yet in
// the list; a toast says why when the view cannot be made.
std::optional<Tab> make_tab(AppState& s, const std::string& url, bool ghost, const std::string& history = "") {
  // The id is taken before the view is made because the view's handlers capture it. A failed
  // creation uses up its id, which does no harm: ids only have to differ.
  TabId id = s.tabs.next_tab_id++;
  auto view = create_content_view(s, id, url, ghost, history);
  if (!view) {
    toast(s, "Impossible d'ouvrir l'onglet : " + view.error());
    return std::nullopt;
  }
  return Tab{id, std::move(*view), first_title(url), url, true, ghost, false};
}

}  // namespace

bool is_usable_icon(std::string_view d) {
  constexpr std::string_view kPrefix = "data:image/png;base64,";
  constexpr std::size_t kMaxIcon = 32 * 1024;
  // The limit counts the whole address, prefix included: of 32768 characters, 22 are the prefix,
  // which leaves 32746 for the base64 text. The prefix alone is refused as an empty image.
  if (!d.starts_with(kPrefix) || d.size() > kMaxIcon || d.size() == kPrefix.size()) return false;
  // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
  for (char c : d.substr(kPrefix.size()))
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) return false;
  return true;
}

// Only the first call for a tab counts. For a tab in the background just the flag is set;
// select_tab places the spare when that tab comes to the front.
void tab_painted(AppState& s, Tab& t) {
  if (t.painted) return;
  t.painted = true;
  if (t.id == s.tabs.active_tab) place_spare(s);
}

void close_popup(AppState& s) {
  if (!s.popup) return;
  // The extension's name is read from the popup, so this comes before the reset that destroys it.
  s.extensions.last_closed.emplace(s.popup->extension, s.platform->loop().now());
  s.popup.reset();
  push_bar_state(s);
}

void open_url(AppState& s, const std::string& url, bool private_mode) {
  if (auto page = panel_page_for(url)) {
    open_panel(s, page);
    return;
  }
  close_popup(s);
  std::optional<Tab> tab;
  // The spare was made as a normal view, so a ghost tab cannot take it and gets a view of its own.
  if (!private_mode && url == kStartUrl && s.tabs.spare_tab) {
    tab = std::move(s.tabs.spare_tab);
    // A moved-from optional still holds a value. Without this reset, schedule_spare and
    // create_spare_tab would believe a spare exists and make no other.
    s.tabs.spare_tab.reset();
    // The window or the side column may have changed size since the spare was made.
    tab->view->set_bounds(content_bounds(s));
    tab->loading = false;
    tab->painted = true;
  } else {
    tab = make_tab(s, url, private_mode);
  }
  if (tab) {
    TabId id = tab->id;
    s.tabs.list.push_back(std::move(*tab));
    // On one of the program's own pages the keyboard goes to the address bar, ready for typing; on
    // a web page it goes to the page.
    if (is_internal_url(url)) {
      select_tab(s, id, false);
      focus_address_bar(s);
    } else {
      select_tab(s, id, true);
    }
  }
  schedule_spare(s);
}

void open_link(AppState& s, const std::string& url, std::optional<TabId> from, bool background) {
  Tab* opener = from ? find_tab(s, *from) : nullptr;
  Tab* source = opener ? opener : active_tab(s);
  // A link in a ghost tab opens a ghost tab: nothing it leads to is kept.
  bool ghost = source && source->ghost;
  // A background request whose opener is unknown or already closed has no place to go behind, so
  // it opens in front like any other.
  if (!background || !opener) {
    open_url(s, url, ghost);
    return;
  }
  if (panel_page_for(url)) return;
  std::optional<Tab> tab = make_tab(s, url, ghost);
  if (!tab) return;
  // Behind the page it came from, right after its tab and the tabs opened
  // from it before.
  std::size_t at = index_of(s, opener->id) + 1;
  while (at < s.tabs.list.size() && s.tabs.list[at].opener == opener->id) ++at;
  // With tabs A, B, C where B came from A, `at` starts at 1, skips B and stops at 2: the new tab
  // lands between B and C. The opener is read before the insertion, which can move the tabs and
  // leave `opener` dangling.
  tab->opener = opener->id;
  s.tabs.list.insert(s.tabs.list.begin() + static_cast<std::ptrdiff_t>(at), std::move(*tab));
  // select_tab is not called for a background tab, so the memory targets and the bar are brought
  // up to date here.
  update_memory_targets(s);
  push_bar_state(s);
  schedule_spare(s);
}

void reopen_closed_tab(AppState& s) {
  if (s.tabs.closed.empty()) return;
  ClosedTab c = std::move(s.tabs.closed.back());
  // The entry is gone even if the view then fails, so the next call tries the tab closed before
  // it. Ghost tabs are not recorded by close_tab, hence the plain `false` below.
  s.tabs.closed.pop_back();
  std::optional<Tab> tab = make_tab(s, c.url, false, c.history);
  if (!tab) return;
  TabId id = tab->id;
  s.tabs.list.push_back(std::move(*tab));
  select_tab(s, id, true);
}

void create_spare_tab(AppState& s) {
  // Checked again here because quitting may have begun after the deadline was set. A view that
  // cannot be made gives no toast, since nobody asked for this tab.
  if (s.tabs.spare_tab || s.lifecycle.quit_deadline) return;
  TabId id = s.tabs.next_tab_id++;
  auto view = create_content_view(s, id, std::string(kStartUrl), false);
  if (!view) return;
  // Drawn behind the active tab, so it is painted before anyone asks for it.
  (*view)->set_visible_behind();
  s.tabs.spare_tab = Tab{id, std::move(*view), kNewTabTitle, std::string(kStartUrl), true, false, false};
}

void select_tab(AppState& s, TabId id, bool focus) {
  std::size_t i = index_of(s, id);
  if (i == s.tabs.list.size()) return;
  // Leaving full screen ends by focusing the old tab's view, so it comes before the new tab takes
  // the focus below.
  if (s.tabs.fullscreen && s.tabs.fullscreen_tab != id) leave_fullscreen(s);
  s.tabs.active_tab = id;
  // The panel is left out, so that toggle_panel and current_content_tab can find the page that was
  // in use before it.
  if (!s.tabs.list[i].is_panel) s.tabs.last_content_tab = id;
  close_popup(s);
  for (auto& t : s.tabs.list)
    if (t.view) t.view->set_visible(t.id == id);
  place_spare(s);
  if (focus && s.tabs.list[i].view) s.tabs.list[i].view->focus();
  update_memory_targets(s);
  refresh_states(s);
}

void close_tab(AppState& s, TabId id) {
  std::size_t i = index_of(s, id);
  if (i == s.tabs.list.size()) return;
  // Must come before the erase: set_fullscreen looks the tab up and returns when it is not found,
  // which would leave the bar and side views hidden.
  if (s.tabs.fullscreen && s.tabs.fullscreen_tab == id) leave_fullscreen(s);
  bool was_active = s.tabs.active_tab == id;
  Tab& closing = s.tabs.list[i];
  if (!closing.ghost && !closing.is_panel && !is_internal_url(closing.url) && !closing.url.empty()) {
    // The history is read while the view still exists. The newest entry is at the back, where
    // reopen_closed_tab takes it; past 25 entries the oldest goes from the front.
    s.tabs.closed.push_back({closing.url, closing.view ? closing.view->session_state() : ""});
    if (s.tabs.closed.size() > kClosedKept) s.tabs.closed.erase(s.tabs.closed.begin());
  }
  s.tabs.list.erase(s.tabs.list.begin() + static_cast<std::ptrdiff_t>(i));
  cleanup_tab_closed(s, id);
  if (s.tabs.list.empty()) {
    s.tabs.active_tab = 0;
    open_url(s, std::string(kStartUrl), false);
  } else if (was_active) {
    // The tab that slid into the closed one's place is selected, or the new last one. With three
    // tabs, closing index 0 selects the new index 0; closing index 2 gives min(2, 1) = 1.
    select_tab(s, s.tabs.list[std::min(i, s.tabs.list.size() - 1)].id, true);
  } else {
    push_bar_state(s);
  }
}

void cycle_tabs(AppState& s, int step) {
  const auto n = static_cast<long>(s.tabs.list.size());
  if (n < 2) return;
  std::size_t found = index_of(s, s.tabs.active_tab);
  long i = found == s.tabs.list.size() ? 0 : static_cast<long>(found);
  // The remainder of a negative number is negative in C++, so n is added back: with 3 tabs, one
  // step back from 0 gives (-1 + 3) % 3 = 2.
  long next = ((i + step) % n + n) % n;
  select_tab(s, s.tabs.list[static_cast<std::size_t>(next)].id, true);
}

// No tab is lost whatever the ids: unknown and repeated ones are skipped, and tabs not named
// follow in their old order. Tabs 1, 2, 3, 4 with ids 3, 9, 1 become 3, 1, 2, 4.
void reorder_tabs(AppState& s, const std::vector<TabId>& ids) {
  std::vector<Tab> old = std::move(s.tabs.list);
  std::vector<Tab> out;
  out.reserve(old.size());
  for (TabId id : ids) {
    auto it = std::find_if(old.begin(), old.end(), [id](const Tab& t) { return t.id == id; });
    if (it == old.end()) continue;
    out.push_back(std::move(*it));
    old.erase(it);
  }
  for (auto& t : old) out.push_back(std::move(t));
  s.tabs.list = std::move(out);
  push_bar_state(s);
}

void open_panel(AppState& s, const std::optional<std::string>& page) {
  close_popup(s);
  // Set before select_tab, so that the snapshots it refreshes are made after the change. Without a
  // page, an open panel stays where it is and a new one starts on the menu.
  if (page) {
    s.panel.page = *page;
    ++s.panel.seq;
  }
  for (auto& t : s.tabs.list) {
    if (t.is_panel) {
      select_tab(s, t.id, true);
      return;
    }
  }
  if (!page) {
    s.panel.page = "menu";
    ++s.panel.seq;
  }
  auto view = create_panel_view(s);
  if (!view) {
    toast(s, "R\xC3\xA9glages impossibles \xC3\xA0 ouvrir : " + view.error());
    return;
  }
  TabId id = s.tabs.next_tab_id++;
  s.tabs.list.push_back(Tab{id, std::move(*view), kPanelTitle, std::string(kPanelUrl), false, false, true});
  s.tabs.list.back().painted = true;  // the program's own page, drawn at once
  select_tab(s, id, true);
}

void toggle_panel(AppState& s, const std::optional<std::string>& page) {
  Tab* active = active_tab(s);
  if (active && active->is_panel) {
    // When the last content tab has been closed, the panel stays in front.
    if (s.tabs.last_content_tab && find_tab(s, *s.tabs.last_content_tab)) select_tab(s, *s.tabs.last_content_tab, true);
    return;
  }
  open_panel(s, page);
}

void focus_address_bar(AppState& s) {
  if (!s.bar.view) return;
  s.bar.view->focus();
  // The script tests for focusUrl first, so it does nothing while the bar's page has not defined
  // it.
  s.bar.view->eval("window.focusUrl && focusUrl()");
}

void focus_active_tab(AppState& s) {
  if (Tab* t = active_tab(s); t && t->view) t->view->focus();
}

// The result points into the tab list and holds only until the list changes. With the panel in
// front it is the page used before it, or null if that was closed.
Tab* current_content_tab(AppState& s) {
  Tab* active = active_tab(s);
  if (active && !active->is_panel) return active;
  if (s.tabs.last_content_tab) {
    Tab* t = find_tab(s, *s.tabs.last_content_tab);
    if (t && !t->is_panel) return t;
  }
  return nullptr;
}

void toggle_devtools(AppState& s) {
  if (Tab* t = current_content_tab(s); t && t->view) t->view->toggle_devtools();
}

void set_fullscreen(AppState& s, TabId id, bool on) {
  Tab* t = find_tab(s, id);
  if (!t) return;
  if (on) {
    if (s.tabs.active_tab != id || (s.tabs.fullscreen && s.tabs.fullscreen_tab == id)) return;
    close_popup(s);
    s.tabs.fullscreen = true;
    s.tabs.fullscreen_tab = id;
    s.window->set_fullscreen(true);
    show_shell_views(s, false);
  } else {
    // A tab that does not hold full screen cannot end another tab's.
    if (!s.tabs.fullscreen || s.tabs.fullscreen_tab != id) return;
    s.tabs.fullscreen = false;
    s.tabs.fullscreen_tab = 0;
    s.window->set_fullscreen(false);
    show_shell_views(s, true);
  }
  layout(s);
  if (t->view) t->view->focus();
}

void leave_fullscreen(AppState& s) {
  if (!s.tabs.fullscreen) return;
  TabId id = s.tabs.fullscreen_tab;
  if (Tab* t = find_tab(s, id); t && t->view)
    t->view->eval("if (document.fullscreenElement) document.exitFullscreen();");
  // The window is restored without waiting for the page's script. If the page's own exit leads to
  // a second call, the flag is already cleared and that call returns early.
  set_fullscreen(s, id, false);
}

void with_page(AppState& s, const std::function<void(View&)>& act) {
  Tab* t = active_tab(s);
  if (t && !t->is_panel && t->view) act(*t->view);
}

void eval_in_active_tab(AppState& s, const std::string& script) {
  if (Tab* t = active_tab(s); t && t->view) t->view->eval(script);
}

// Reload also works on the settings panel, while stop, back, forward and print go through
// with_page and do nothing there.
void key_action(AppState& s, const std::string& a) {
  if (a == "newtab") open_url(s, std::string(kStartUrl), false);
  else if (a == "ghosttab") open_url(s, std::string(kStartUrl), true);
  else if (a == "closetab") close_tab(s, s.tabs.active_tab);
  else if (a == "focusurl") focus_address_bar(s);
  else if (a == "nexttab") cycle_tabs(s, 1);
  else if (a == "prevtab") cycle_tabs(s, -1);
  else if (a == "reopentab") reopen_closed_tab(s);
  else if (a == "reload") { if (Tab* t = active_tab(s); t && t->view) t->view->reload(); }
  else if (a == "stop") with_page(s, [](View& v) { v.stop(); });
  else if (a == "back") with_page(s, [](View& v) { v.go_back(); });
  else if (a == "forward") with_page(s, [](View& v) { v.go_forward(); });
  else if (a == "print") with_page(s, [](View& v) { v.print(); });
  else if (a == "devtools") toggle_devtools(s);
  else if (a == "panel") toggle_panel(s, std::nullopt);
  // The find box, the zoom and the favourites claim their keys as
  // "key.<action>" commands.
  else if (CommandHandler h = find_command("key." + a)) h(s, IpcMessage{.name = "key." + a});
}

}  // namespace vesk
