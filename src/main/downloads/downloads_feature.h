#pragma once
// The download list: the engine's downloads and vesk's own, the bar's
// button, the "Téléchargements" page and its commands.
#include "main/app/feature.h"

namespace vesk {

const Feature& downloads_feature();

// Stops a running download (the list's cancel, or an extension's); an item
// that has ended is left as it is.
void cancel_download(AppState& s, DownloadItem& item);

}  // namespace vesk
