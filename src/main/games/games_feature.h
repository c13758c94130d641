#pragma once
// The games column at the left of the window and the panel's "Gaming" page:
// launchers, programs and sites, started from one click.
#include "main/app/feature.h"

namespace vesk {

const Feature& games_feature();

// Start-up: reads "gaming.json" (the defaults when missing or unusable) and
// the environment the launchers are looked for in.
void load_games_state(AppState& s);

// Start-up, once the first tab is open: programs that moved to a newer
// versioned folder are followed, and icons are looked for where none was
// yet, or where an application has appeared since the site's icon was taken.
void refresh_game_icons(AppState& s);

}  // namespace vesk
