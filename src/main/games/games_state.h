#pragma once
// The game shortcuts in memory, and where their launchers are looked for.
#include <functional>
#include <optional>
#include <string>

#include "events/user_event.h"
#include "games/games.h"
#include "games/launcher_detect.h"

namespace vesk {

struct GamesState {
  Games games;
  // Read once at start-up from the environment.
  LauncherEnv env;
  // The start-up look for icons has run (it waits for the first drawn bar).
  bool icons_checked = false;
  // Fetches a site's icon; runs on a worker. The site-icon fetcher of the
  // favourites, unless a test gives another.
  std::function<std::optional<IconBytes>(const std::string& url)> fetch_icon;
};

}  // namespace vesk
