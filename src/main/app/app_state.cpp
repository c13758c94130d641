/*
 * Finds tabs by id and saves settings; a returned Tab pointer dangles once tabs.list reallocates
 * or drops that tab.
 */
#include "main/app/app_state.h"

#include "settings/settings_file.h"

namespace vesk {

Tab* find_tab(AppState& s, TabId id) {
  for (auto& t : s.tabs.list)
    if (t.id == id) return &t;
  return nullptr;
}

Result<void> save_settings(const AppState& s) {
  return save_settings(s.data_dir.settings_file, s.settings);
}

Tab* active_tab(AppState& s) { return find_tab(s, s.tabs.active_tab); }

}  // namespace vesk
