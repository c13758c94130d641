/*
 * Derives one palette from the settings and hands it to the window, the views and the internal
 * pages.
 */
#include "main/look/apply_look.h"

#include "main/pages/internal_pages.h"
#include "main/state/snapshots.h"
#include "main/views/page_canvas.h"
#include "settings/palette.h"
#include "settings/settings_file.h"

namespace vesk {

void apply_look(AppState& s, bool save) {
  Palette p = palette_of(s.settings);
  // Skipped for a preview, such as "custom" with commit false.
  if (save) save_settings(s);
  s.look.is_dark = p.dark;
  // The window's frame theme also gives the pages their dark or light
  // colour scheme.
  s.window->apply_look(p.dark, p.frame, p.caption_text);
  // A content tab's background also depends on its address, unlike a panel tab's.
  for (auto& t : s.tabs.list)
    if (t.view) t.view->set_background(t.is_panel ? p.page_bg : page_canvas(t.url, p));
  if (s.tabs.spare_tab && s.tabs.spare_tab->view) s.tabs.spare_tab->view->set_background(p.page_bg);
  if (s.bar.view) s.bar.view->set_background(p.frame);
  if (s.side && s.side->view) s.side->view->set_background(p.frame);
  // Without a reload, open pages take the new look by script.
  render_internal_pages(s, false);
  refresh_states(s);
}

}  // namespace vesk
