#include "main/app/app_state.h"

namespace vesk {

Tab* find_tab(AppState& s, TabId id) {
  for (auto& t : s.tabs)
    if (t.id == id) return &t;
  return nullptr;
}

Tab* active_tab(AppState& s) { return find_tab(s, s.active_tab); }

}  // namespace vesk
