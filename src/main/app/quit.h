#pragma once
#include "main/app/app_state.h"

namespace vesk {

inline constexpr Millis kQuitDelay{900};

// Hides the window, closes everything, and lets the loop run 0.9 s more so
// the views can finish clearing the cache; the process then exits (and
// starts again with --restart when asked).
void request_quit(AppState& s, bool restart);

}  // namespace vesk
