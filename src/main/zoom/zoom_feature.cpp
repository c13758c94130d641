/*
 * Remembers a zoom level per host and brings the views into line with it. The two site maps hold
 * the levels wanted, while s.zoom.applied holds what each tab's view was last given. A key command
 * changes a map and then updates the tabs of the same kind, ghost or normal; a page load updates
 * the one tab that moved.
 */
#include "main/zoom/zoom_feature.h"

#include <cmath>

#include "main/server/internal_urls.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"
#include "main/zoom/zoom_levels.h"
#include "util/address.h"

namespace vesk {

namespace {

// Zoom is kept by host name; ghost tabs keep theirs apart, so a ghost
// tab's sites leave no trace in the normal ones.
std::map<std::string, double>& levels_for(AppState& s, const Tab& t) {
  return t.ghost ? s.zoom.ghost_sites : s.zoom.sites;
}

// Without a key a tab cannot be zoomed: wanted_level gives 1.0 and change does nothing.
std::optional<std::string> zoom_key(const Tab& t) {
  if (t.is_panel || is_internal_url(t.url)) return std::nullopt;
  return host_of(t.url);
}

double wanted_level(AppState& s, const Tab& t) {
  auto key = zoom_key(t);
  if (!key) return 1.0;
  auto& levels = levels_for(s, t);
  auto it = levels.find(*key);
  return it == levels.end() ? 1.0 : it->second;
}

void apply(AppState& s, Tab& t) {
  double want = wanted_level(s, t);
  auto it = s.zoom.applied.find(t.id);
  double now = it == s.zoom.applied.end() ? 1.0 : it->second;
  // Returns before recording when there is no view, so the level is still applied once one exists.
  if (std::abs(now - want) < 0.001 || !t.view) return;
  t.view->set_zoom(want);
  s.zoom.applied[t.id] = want;
}

void change(AppState& s, int direction) {
  Tab* t = active_tab(s);
  if (!t) return;
  auto key = zoom_key(*t);
  if (!key) return;
  double level = direction == 0 ? 1.0 : next_zoom(wanted_level(s, *t), direction);
  auto& levels = levels_for(s, *t);
  // 100 % is stored as no entry, so the map holds only sites with another level.
  if (std::abs(level - 1.0) < 0.001) levels.erase(*key);
  else levels[*key] = level;
  // Drops the records of tabs that have closed.
  std::erase_if(s.zoom.applied, [&](const auto& kv) { return !find_tab(s, kv.first); });
  bool ghost = t->ghost;
  // Other tabs may show the same host; apply skips those already at their level.
  for (Tab& other : s.tabs.list)
    if (other.ghost == ghost) apply(s, other);
  push_bar_state(s);
}

void cmd_in(AppState& s, const IpcMessage&) { change(s, 1); }
void cmd_out(AppState& s, const IpcMessage&) { change(s, -1); }
void cmd_reset(AppState& s, const IpcMessage&) { change(s, 0); }

// A tab that moves to another site takes that site's zoom.
void on_event(AppState& s, UserEvent& event) {
  // The start and the end of a load both arrive here; the second changes nothing if the level
  // already fits.
  if (auto* e = std::get_if<PageLoad>(&event)) {
    if (Tab* t = find_tab(s, e->tab)) apply(s, *t);
  }
}

void bar_section(AppState& s, OrderedJson& j) {
  Tab* t = active_tab(s);
  j["zoom"] = t ? static_cast<int>(std::lround(wanted_level(s, *t) * 100)) : 100;
}

constexpr Command kCommands[] = {
    {"key.zoomin", cmd_in}, {"key.zoomout", cmd_out}, {"key.zoomreset", cmd_reset},
    {"zoom.reset", cmd_reset},
};

}  // namespace

const Feature& zoom_feature() {
  static constexpr Feature f{.commands = kCommands, .on_event = on_event, .bar = bar_section};
  return f;
}

}  // namespace vesk
