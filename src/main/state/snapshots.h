#pragma once
// The state pushed into the shell pages: they keep nothing of their own and
// redraw from the last snapshot.
#include <string>

#include "main/app/app_state.h"
#include "util/json.h"

namespace vesk {

// Each snapshot is made of the sections of every feature, in the list's
// order (main/app/features.cpp).
OrderedJson bar_snapshot(AppState& s);
OrderedJson side_snapshot(AppState& s);
OrderedJson panel_snapshot(AppState& s);

void push_bar_state(AppState& s);
// Skipped when the text equals the last one sent to the side view.
void push_side_state(AppState& s);
// Only when a panel tab exists.
void push_panel_state(AppState& s);
void refresh_states(AppState& s);
void forget_side_cache(AppState& s);

// Site key of the page the active tab shows, "" when there is none.
std::string active_site(AppState& s);

}  // namespace vesk
