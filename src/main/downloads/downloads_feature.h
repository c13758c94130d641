#pragma once
// The download list: the engine's downloads and vesk's own, the bar's
// button, the "Téléchargements" page and its commands.
#include "main/app/feature.h"

namespace vesk {

const Feature& downloads_feature();

// Stops a running download (the list's cancel, or an extension's); an item
// that has ended is left as it is.
void cancel_download(AppState& s, DownloadItem& item);

// Takes an item that has ended off the list (its file stays); false for one
// still running (it stays listed, and keeps its files, until it ends) or
// none of that id.
bool remove_download(AppState& s, std::uint32_t id);

}  // namespace vesk
