/*
 * Gives the existing views their rectangles and marks the tabs that should use less memory. Views
 * may be null, so each is tested before use.
 */
#include "main/app/layout.h"

#include "main/app/geometry.h"

namespace vesk {

bool side_column(const AppState& s) {
  // While bar_due is set the side view may not exist yet; reserving its width now keeps the first
  // page from shifting when it appears.
  return s.side.has_value() || (s.lifecycle.bar_due && s.settings.games_side);
}

void layout(AppState& s) {
  Size c = s.window->client_size();
  if (s.bar.view) s.bar.view->set_bounds(bar_rect(c));
  if (s.side && s.side->view) s.side->view->set_bounds(side_rect(c));
  for (auto& t : s.tabs.list) {
    bool full = s.tabs.fullscreen && s.tabs.fullscreen_tab == t.id;
    if (t.view) t.view->set_bounds(content_rect(c, side_column(s), full));
  }
  // The spare tab is outside tabs.list, so the loop above does not reach it.
  if (s.tabs.spare_tab && s.tabs.spare_tab->view)
    s.tabs.spare_tab->view->set_bounds(content_rect(c, side_column(s), false));
  if (s.popup && s.popup->view)
    s.popup->view->set_bounds(popup_rect(c, s.popup->anchor_x, s.popup->requested));
}

void apply_popup_size(AppState& s, Size requested) {
  if (!s.popup) return;
  // Read before the size is stored, because a missing earlier size is what marks the first report.
  bool first = !s.popup->requested.has_value();
  s.popup->requested = requested;
  if (!s.popup->view) return;
  s.popup->view->set_bounds(popup_rect(s.window->client_size(), s.popup->anchor_x, requested));
  if (first) s.popup->view->focus();
}

void update_memory_targets(AppState& s) {
  bool minimised = s.window->minimised();
  for (auto& t : s.tabs.list)
    if (t.view) t.view->set_memory_low(minimised || t.id != s.tabs.active_tab);
}

}  // namespace vesk
