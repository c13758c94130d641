#pragma once
// Downloads the engine fetches itself: each lands in the download folder
// under a free name, with a toast when it starts and when it ends.
#include "main/app/app_state.h"

namespace vesk {

// The folder chosen in the settings when it exists, else the user's
// download folder.
std::filesystem::path effective_download_dir(AppState& s);

// Gives the engine the core's download handlers.
void watch_engine_downloads(AppState& s);

// The toast for a download that ended.
void download_ended(AppState& s, const DownloadEnded& e);

// The downloads' share of the events: a toast when one starts and ends.
void engine_download_event(AppState& s, UserEvent& event);

}  // namespace vesk
