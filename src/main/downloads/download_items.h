#pragma once
// What the download handlers share: the list's items, the folder in effect,
// the log and the toasts naming a file.
#include <filesystem>
#include <string>
#include <string_view>

#include "main/app/app_state.h"

namespace vesk {

// The folder chosen in the settings when it is an existing folder, else the
// user's download folder.
std::filesystem::path effective_download_dir(AppState& s);
// That folder, made if it is not there yet (the user's download folder may
// not exist on a new account).
std::filesystem::path made_download_dir(AppState& s);

DownloadItem* find_item(AppState& s, std::uint32_t id);

// A new running item at the front of the list (an older one with this id
// goes).
DownloadItem& add_item(AppState& s, std::uint32_t id, std::string url, std::filesystem::path path);

// A line of the diagnostic log, stamped with the time since start.
void log_download(AppState& s, std::string_view line);

// The item's file name as the list shows it.
std::string item_name(const DownloadItem& item);

// The next progress pass comes within 500 ms.
void tick_soon(AppState& s);

// The end of an item's transfer: state, reason and the toast that says it.
void finish_item(AppState& s, DownloadItem& item, std::uint8_t state, std::string reason);

// Gives back the empty file that held the item's name, and the ".part" of
// its direct transfer, when they were never filled.
void release_item_files(DownloadItem& item);

}  // namespace vesk
