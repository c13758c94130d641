#include "main/app/feature.h"

#include "main/address/address_feature.h"
#include "main/audio/audio_feature.h"
#include "main/backup/backup_feature.h"
#include "main/capture/capture_feature.h"
#include "main/cleanup/cleanup_feature.h"
#include "main/default_browser/default_browser_feature.h"
#include "main/downloads/downloads_feature.h"
#include "main/find/find_feature.h"
#include "main/games/games_feature.h"
#include "main/zoom/zoom_feature.h"
#include "main/app/shell_feature.h"
#include "main/errors/errors_feature.h"
#include "main/extensions/extensions_feature.h"
#include "main/favs/favs_feature.h"
#include "main/language/language_feature.h"
#include "main/look/look_feature.h"
#include "main/tabs/tabs_feature.h"
#include "main/vault/login_feature.h"
#include "main/vault/vault_feature.h"

namespace vesk {

namespace {

bool claims(std::string_view claim, std::string_view name) {
  if (claim.ends_with('*')) return name.starts_with(claim.substr(0, claim.size() - 1));
  return claim == name;
}

}  // namespace

std::span<const Feature* const> features() {
  // A new feature adds its line here. The order is the order of the
  // snapshots' members and of the timer pass.
  static const Feature* const kFeatures[] = {
      &look_feature(),        // theme, colours, background, logo, my themes
      &shell_feature(),       // the shell pages, the panel, keys, restart
      &language_feature(),    // interface language
      &address_feature(),     // address input, search engine, clean links
      &tabs_feature(),        // the tab list and its views' events
      &find_feature(),        // the find box
      &zoom_feature(),        // page zoom by site
      &errors_feature(),      // failed loads, certificate faults, page canvas
      &cleanup_feature(),     // kept sites, browsing-data clean-up
      &capture_feature(),     // hiding the window from screen capture
      &default_browser_feature(),  // the default browser
      &favourites_feature(),  // favourites
      &downloads_feature(),   // downloads
      &vault_feature(),       // password vault
      &login_feature(),       // logins in pages: offers, drop-down, fill
      &extensions_feature(),  // extensions and their store
      &games_feature(),       // games in the side column
      &audio_feature(),       // audio output
      &backup_feature(),      // backups
  };
  return kFeatures;
}

CommandHandler find_command(std::string_view name) {
  for (const Feature* f : features())
    for (const Command& c : f->commands)
      if (claims(c.name, name)) return c.handler;
  return nullptr;
}

}  // namespace vesk
