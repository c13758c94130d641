#pragma once
// Downloads the engine fetches: their start taken over (a free name in the
// folder in effect, or the save dialog), their end, and the watch for those
// that hang after their last byte.
#include "main/app/app_state.h"

namespace vesk {

// Gives the engine the core's download handler.
void watch_engine_downloads(AppState& s);

// DownloadAsk, DownloadStarted, DownloadChanged and the save dialog's answer.
void engine_download_event(AppState& s, UserEvent& event);

// The periodic pass: progress of running engine downloads, "checking" after
// 4 s with every byte in, taken over by the direct downloader after 12 s.
// True when anything shown changed.
bool engine_download_tick(AppState& s, TimePoint now);

// The engine download of a running item is stopped.
void cancel_engine_download(AppState& s, std::uint32_t id);

// The save dialog of a download or a file link; its answer comes back as
// FileChosen with `purpose`.
void ask_save_path(AppState& s, const std::string& purpose, const std::string& name);

}  // namespace vesk
