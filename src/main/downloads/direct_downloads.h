#pragma once
// Files vesk fetches itself: engine downloads that broke or hung, the
// person's "Réessayer", and links to installers and archives.
#include "main/app/app_state.h"

namespace vesk {

// Starts the direct transfer of an existing item, on a worker.
void start_direct(AppState& s, DownloadItem& item);

// FileLinkIntercepted, DirectProgress, DirectFinished and the save dialog
// of an intercepted link.
void direct_download_event(AppState& s, UserEvent& event);

}  // namespace vesk
