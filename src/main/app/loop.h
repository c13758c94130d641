#pragma once
// The UI thread's event handling: window events, UserEvents, and the timer
// pass that runs after every event.
#include "main/app/app_state.h"

namespace vesk {

void handle_loop_event(AppState& s, LoopEvent e);
void handle_user_event(AppState& s, UserEvent&& e);

// Periodic checks; returns the time of the next wake-up.
TimePoint timer_pass(AppState& s);

}  // namespace vesk
