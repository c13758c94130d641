#pragma once
#include "main/app/app_state.h"

namespace vesk {

// The games column holds its place: its page is shown, or, while the
// browser starts, comes with the bar.
bool side_column(const AppState& s);

// Places every view at its rectangle: bar, side, each tab, the popup.
void layout(AppState& s);

// Applies the size the popup's page asked for; the first time, keyboard
// focus moves into the popup.
void apply_popup_size(AppState& s, Size requested);

// Background tabs and a minimised window ask the engine for less memory.
void update_memory_targets(AppState& s);

}  // namespace vesk
