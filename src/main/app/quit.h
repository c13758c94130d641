#pragma once
#include "main/app/app_state.h"

namespace vesk {

inline constexpr Millis kQuitDelay{900};
// The longest a feature's last work may hold the exit back.
inline constexpr Millis kQuitLimit{3000};

// Hides the window, closes everything, gives each feature its last work,
// and lets the loop run 0.9 s more so the views can finish clearing the
// cache, longer while a feature is still busy (up to 3 s in all); the
// process then exits (and starts again with --restart when asked).
void request_quit(AppState& s, bool restart);

// The time has come to exit.
bool quit_due(AppState& s, TimePoint now);

}  // namespace vesk
