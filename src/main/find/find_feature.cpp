/*
 * Keeps a find session for a tab, made of its search text and match count, and runs the searches
 * on that tab's view. The commands act on the active tab: opening makes the session, text and
 * steps go to the view, and closing drops the session. Counts come back later as FindCounted
 * events and reach the bar through its state.
 */
#include "main/find/find_feature.h"

#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"
#include "util/overloaded.h"

namespace vesk {

namespace {

// Longer searches are cut: nobody types more, and the page's search time
// grows with it.
constexpr std::size_t kMaxFindText = 1000;

FindSession* session_of_active(AppState& s) {
  Tab* t = active_tab(s);
  if (!t || t->is_panel) return nullptr;
  auto it = s.find.sessions.find(t->id);
  return it == s.find.sessions.end() ? nullptr : &it->second;
}

// A step of 0 searches for new text, 1 goes to the next match and -1 to the previous one.
void search(AppState& s, int step) {
  Tab* t = active_tab(s);
  FindSession* f = session_of_active(s);
  if (!t || !f || !t->view) return;
  if (f->text.empty()) f->matches = 0;
  t->view->find(f->text, step);
}

// Ctrl+F: the find box of the page in front, opened and focused.
void cmd_open(AppState& s, const IpcMessage&) {
  Tab* t = active_tab(s);
  if (!t || t->is_panel || !t->view) return;
  // Forget the searches of closed tabs.
  std::erase_if(s.find.sessions, [&](const auto& kv) { return !find_tab(s, kv.first); });
  // An existing session is kept, so opening the box again brings back its text and count.
  s.find.sessions.try_emplace(t->id);
  push_bar_state(s);
  if (s.bar.view) {
    s.bar.view->focus();
    s.bar.view->eval("window.focusFind && focusFind()");
  }
}

void step_or_open(AppState& s, const IpcMessage& m, int step) {
  if (!session_of_active(s)) return cmd_open(s, m);
  search(s, step);
}

void cmd_next(AppState& s, const IpcMessage& m) { step_or_open(s, m, 1); }
void cmd_prev(AppState& s, const IpcMessage& m) { step_or_open(s, m, -1); }

void cmd_text(AppState& s, const IpcMessage& m) {
  FindSession* f = session_of_active(s);
  if (!f) return;
  std::string text = text_arg(m.body, "text");
  if (text.size() > kMaxFindText) text.resize(kMaxFindText);
  // Compared after the cut: typing past 1000 bytes leaves the same first 1000 and starts no new
  // search.
  if (text == f->text) return;
  f->text = std::move(text);
  search(s, 0);
  push_bar_state(s);
}

void cmd_close(AppState& s, const IpcMessage&) {
  Tab* t = active_tab(s);
  // Without a session nothing is erased, and the page is not given the focus.
  if (!t || !s.find.sessions.erase(t->id)) return;
  if (t->view) {
    t->view->find_finish();
    t->view->focus();
  }
  push_bar_state(s);
}

void on_event(AppState& s, UserEvent& event) {
  if (auto* e = std::get_if<FindCounted>(&event)) {
    // A count can arrive after its box was closed; it is then dropped.
    auto it = s.find.sessions.find(e->tab);
    if (it == s.find.sessions.end()) return;
    it->second.matches = e->matches;
    if (e->tab == s.tabs.active_tab) push_bar_state(s);
  }
}

void bar_section(AppState& s, OrderedJson& j) {
  if (FindSession* f = session_of_active(s)) j["find"] = {{"text", f->text}, {"matches", f->matches}};
  else j["find"] = nullptr;
}

constexpr Command kCommands[] = {
    {"find.text", cmd_text},    {"find.next", cmd_next},       {"find.prev", cmd_prev},
    {"find.close", cmd_close},  {"key.find", cmd_open},        {"key.findnext", cmd_next},
    {"key.findprev", cmd_prev},
};

}  // namespace

const Feature& find_feature() {
  static constexpr Feature f{.commands = kCommands, .on_event = on_event, .bar = bar_section};
  return f;
}

}  // namespace vesk
