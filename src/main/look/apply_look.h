#pragma once
#include "main/app/app_state.h"

namespace vesk {

// Recomputes the look from the settings (saving them when asked), restyles
// the window and every view, and refreshes the pages.
void apply_look(AppState& s, bool save);

}  // namespace vesk
