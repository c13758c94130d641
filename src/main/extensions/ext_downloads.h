#pragma once
// The browser's download list as extensions know it: the core's side of
// downloads.* (the list without private tabs' downloads, vesk's own
// transfer of an address, cancel, erase, a finished download's own file
// removed, opened or shown).
#include "main/app/app_state.h"

namespace vesk {

// Gives the engine's extension host the download list; at start.
void connect_extension_downloads(AppState& s);

// The download list may have changed: the host tells the extensions what did.
void notice_download_changes(AppState& s);

}  // namespace vesk
