#pragma once
// Files vesk fetches itself: engine downloads that broke or hung, the
// person's "Réessayer", and links to installers and archives.
#include "main/app/app_state.h"

namespace vesk {

// Starts the direct transfer of an existing item, on a worker.
void start_direct(AppState& s, DownloadItem& item);

// vesk's own transfer of an address an extension asks for
// (downloads.download), marked as that extension's: the file takes a free name made from
// `name` (or the address) in the folder in effect, or the place the person
// picks when `ask`. The item's id, known at once; with `ask` the item comes
// once the dialog is answered (never, if it is cancelled).
std::uint32_t start_address_download(AppState& s, const std::string& extension, const std::string& url,
                                     const std::string& name, bool ask);

// FileLinkIntercepted, DirectProgress, DirectFinished and the save dialog
// of an intercepted link.
void direct_download_event(AppState& s, UserEvent& event);

}  // namespace vesk
