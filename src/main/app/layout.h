#pragma once
#include "main/app/app_state.h"

namespace vesk {

// Places every view at its rectangle: bar, side, each tab, the popup.
void layout(AppState& s);

// Background tabs and a minimised window ask the engine for less memory.
void update_memory_targets(AppState& s);

}  // namespace vesk
