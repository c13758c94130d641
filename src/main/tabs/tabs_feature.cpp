/*
 * Connects the tab list to the rest of the browser: commands from the interface, events from the
 * content views, timed work, and the tab part of the bar's state. Commands check and convert their
 * JSON arguments, then hand over to the functions of tabs.h. Events and the address poll write
 * what the engine reports into the Tab records in AppState and push the bar state, and bar_section
 * turns those same records into JSON. Title, load and page-state events look their tab up by id
 * and change no record when it is not in the list.
 */
#include "main/tabs/tabs_feature.h"

#include <algorithm>

#include "main/server/internal_urls.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"
#include "downloads/file_link.h"
#include "settings/i18n/language.h"
#include "util/address.h"
#include "util/overloaded.h"
#include "util/text.h"
#include "util/url/display.h"
#include "main/views/crashed_page.h"

namespace vesk {

namespace {

constexpr Millis kPollIdle{1500};

void cmd_select(AppState& s, const IpcMessage& m) {
  // A message without a "focus" flag also moves the focus to the tab.
  select_tab(s, id_arg(m.body, "id"), flag_arg(m.body, "focus").value_or(true));
}

void cmd_close(AppState& s, const IpcMessage& m) { close_tab(s, id_arg(m.body, "id")); }

void cmd_tabfocus(AppState& s, const IpcMessage&) { focus_active_tab(s); }

void cmd_tabs_order(AppState& s, const IpcMessage& m) {
  std::vector<TabId> ids;
  if (m.body.is_object() && m.body.contains("ids") && m.body["ids"].is_array()) {
    const Json& arr = m.body["ids"];
    // More ids than tabs can only repeat or name nothing.
    std::size_t limit = std::min(arr.size(), s.tabs.list.size() * 2 + 16);
    // With 3 tabs at most 3 * 2 + 16 = 22 entries are read, so an oversized message costs bounded
    // work.
    for (std::size_t i = 0; i < limit; ++i) {
      const Json& v = arr[i];
      // Entries that are not whole numbers of zero or more are skipped, not cast: [4, -1, "x", 7]
      // gives 4 and 7.
      if (v.is_number_unsigned()) ids.push_back(static_cast<TabId>(v.get<std::uint64_t>()));
      else if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
        ids.push_back(static_cast<TabId>(v.get<std::int64_t>()));
    }
  }
  // Also reached with an empty list, when "ids" is missing or is not an array.
  reorder_tabs(s, ids);
}

void on_event(AppState& s, UserEvent& event) {
  std::visit(overloaded{
                 [&](WebProcessGone& e) { web_process_gone(s, e); },
                 [&](TitleChanged& e) {
                   if (Tab* t = find_tab(s, e.tab)) t->title = std::move(e.title);
                   push_bar_state(s);
                 },
                 [&](PageLoad& e) {
                   if (Tab* t = find_tab(s, e.tab)) {
                     t->loading = e.started;
                     if (e.started) t->page.secure = false;  // told again when the page answers
                     if (!e.url.empty()) {
                       // The icon is kept within one host and dropped on a change of host. The
                       // comparison has to come before the next line, which overwrites the old
                       // address and moves the new one away.
                       if (host_of(e.url) != host_of(t->url)) t->icon.clear();
                       t->url = std::move(e.url);
                     }
                   }
                   push_bar_state(s);
                 },
                 [&](PageStateChanged& e) {
                   Tab* t = find_tab(s, e.tab);
                   if (!t) return;
                   t->page = e.state;
                   tab_painted(s, *t);
                   // Back, forward and the security mark are sent for the active tab only, so a
                   // background tab's state is just stored until a later push.
                   if (t->id == s.tabs.active_tab) push_bar_state(s);
                 },
                 [&](OpenInNewTab& e) {
                   // A file stays with the page that links to it.
                   Tab* source = e.from ? find_tab(s, *e.from) : active_tab(s);
                   // Without a source id the link counts as the active tab's. If the source is
                   // missing, has no view or is the settings panel, a file link goes on to
                   // open_link like the others.
                   if (is_file_link(e.url) && source && !source->is_panel && source->view) {
                     source->view->load_url(e.url);
                     return;
                   }
                   open_link(s, e.url, e.from, e.background);
                 },
                 [&](FullScreenChanged& e) { set_fullscreen(s, e.tab, e.on); },
                 [](auto&) {},
             },
             event);
}

void poll_active_tab(AppState& s) {
  if (s.window->minimised()) return;
  Tab* t = active_tab(s);
  if (!t || !t->view) return;
  std::string url = t->view->url();
  // An empty address from the view is ignored, so it cannot erase the one already known.
  if (!url.empty() && url != t->url) {
    t->url = std::move(url);
    push_bar_state(s);
  }
}

// The spare start tab when its deadline has passed, then the periodic poll of
// the active tab's address.
std::optional<TimePoint> timer(AppState& s, TimePoint now) {
  if (s.tabs.spare_deadline && now >= *s.tabs.spare_deadline) {
    // Cleared before the checks, so a deadline is used once: if a spare exists or the window is
    // minimised, this pass makes none and does not retry.
    s.tabs.spare_deadline.reset();
    if (!s.tabs.spare_tab && !s.window->minimised()) create_spare_tab(s);
  }
  if (now >= s.tabs.poll_at) {
    // Counted from now and not from the old poll_at, so a late pass is followed by one normal
    // wait, not by a burst of missed polls.
    s.tabs.poll_at = now + kPollIdle;
    poll_active_tab(s);
  }
  TimePoint next = s.tabs.poll_at;
  // The earlier time wins: with the poll due in 1500 ms and the spare tab in 1200 ms, the next
  // pass is in 1200 ms.
  if (s.tabs.spare_deadline) next = std::min(next, *s.tabs.spare_deadline);
  return next;
}

// "secure" for an https page whose certificate the engine accepted,
// "insecure" for http and for a certificate the person let through; none
// for the program's own pages and while an https page has not answered.
std::string security_mark(const Tab& t) {
  if (is_internal_url(t.url)) return "";
  if (starts_with_ascii_ci(t.url, "https://")) {
    if (t.page.secure) return "secure";
    // The start of a load resets page.secure, so false means "not known yet" while loading and
    // "not accepted" once the load has ended.
    return t.loading ? "" : "insecure";
  }
  return starts_with_ascii_ci(t.url, "http://") ? "insecure" : "";
}

// The program's own tab names are texts of the interface, in its language.
std::string tab_title(const Tab& t) {
  if (t.is_panel) return translate("R\xC3\xA9glages");
  // The stored title stays in its source language and is translated at each push, so the Tab
  // record does not depend on the interface language.
  if (is_internal_url(t.url) || t.title == "Nouvel onglet") return translate("Nouvel onglet");
  return t.title;
}

void bar_section(AppState& s, OrderedJson& j) {
  OrderedJson tabs = OrderedJson::array();
  for (const auto& t : s.tabs.list) {
    OrderedJson o;
    o["id"] = t.id;
    o["title"] = tab_title(t);
    o["url"] = t.url;
    o["loading"] = t.loading;
    o["ghost"] = t.ghost;
    o["settings"] = t.is_panel;
    if (!t.icon.empty()) o["icon"] = t.icon;
    tabs.push_back(std::move(o));
  }
  Tab* active = active_tab(s);
  j["tabs"] = std::move(tabs);
  j["active"] = s.tabs.active_tab;
  if (!active) j["url"] = "";
  else if (active->is_panel) j["url"] = "vesk://r\xC3\xA9glages";
  else j["url"] = is_internal_url(active->url) ? "" : active->url;
  j["shown"] = url::readable_url(j["url"].get<std::string>());
  // False both for the settings panel and when no tab is active; the && and ?: below rely on it to
  // avoid reading a null tab.
  bool page = active && !active->is_panel;
  j["back"] = page && active->page.can_go_back;
  j["fwd"] = page && active->page.can_go_forward;
  j["security"] = page ? security_mark(*active) : "";
  j["site"] = active_site(s);
  j["panel"] = active && active->is_panel;
  j["ghost"] = active && active->ghost;
}

constexpr Command kCommands[] = {
    {"select", cmd_select},
    {"close", cmd_close},
    {"tabfocus", cmd_tabfocus},
    {"tabs.order", cmd_tabs_order},
};

}  // namespace

const Feature& tabs_feature() {
  static constexpr Feature f{.commands = kCommands, .on_event = on_event, .timer = timer, .bar = bar_section};
  return f;
}

}  // namespace vesk
