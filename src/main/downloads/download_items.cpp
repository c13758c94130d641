/*
 * Holds the steps the download code shares: picking the folder, keeping the item list, and closing
 * an item with its files and toast. finish_item sets the outcome but does not refresh the shown
 * states; that is left to the caller.
 */
#include "main/downloads/download_items.h"

#include <algorithm>

#include "downloads/free_path.h"
#include "main/ipc/toast.h"

namespace vesk {

namespace fs = std::filesystem;

fs::path effective_download_dir(AppState& s) {
  std::error_code ec;
  // A set folder that is missing now gives way to the system's; the setting itself stays.
  if (!s.settings.dl_dir.empty() && fs::is_directory(s.settings.dl_dir, ec)) return s.settings.dl_dir;
  return s.platform->system().download_dir();
}

fs::path made_download_dir(AppState& s) {
  fs::path folder = effective_download_dir(s);
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

DownloadItem* find_item(AppState& s, std::uint32_t id) {
  for (auto& item : s.downloads.items)
    if (item.id == id) return &item;
  return nullptr;
}

DownloadItem& add_item(AppState& s, std::uint32_t id, std::string url, fs::path path) {
  // An id belongs to one item at most, and the newest comes first. Pointers from find_item may not
  // survive this call.
  std::erase_if(s.downloads.items, [id](const DownloadItem& i) { return i.id == id; });
  DownloadItem item;
  item.id = id;
  item.url = std::move(url);
  item.path = std::move(path);
  s.downloads.items.insert(s.downloads.items.begin(), std::move(item));
  return s.downloads.items.front();
}

void log_download(AppState& s, std::string_view line) {
  auto since = std::chrono::duration_cast<std::chrono::milliseconds>(s.platform->loop().now() -
                                                                     s.downloads.started);
  s.downloads.log.add(std::max(since, std::chrono::milliseconds(0)), line);
}

std::string item_name(const DownloadItem& item) { return item.path.filename().string(); }

void tick_soon(AppState& s) {
  TimePoint soon = s.platform->loop().now() + Millis(500);
  // Only brings the tick forward: one due in 2 s moves to 500 ms, one due in 200 ms stays.
  if (!s.downloads.tick_at || *s.downloads.tick_at > soon) s.downloads.tick_at = soon;
}

void release_item_files(DownloadItem& item) {
  if (!item.part.empty()) {
    std::error_code ec;
    fs::remove(item.part, ec);
    item.part.clear();
  }
  if (!item.chosen) release_reservation(item.path);
}

void finish_item(AppState& s, DownloadItem& item, std::uint8_t state, std::string reason) {
  item.state = state;
  item.reason = state == 2 ? std::move(reason) : std::string();
  item.checking = false;
  item.stall_since.reset();
  std::string name = item_name(item);
  if (state == 1) {
    toast(s, "Téléchargé : " + name);
    return;
  }
  // State 1 has returned above, so a completed file is not released here; a failed (2) or
  // cancelled (3) item gives up its part file and, unless chosen, its reserved name.
  release_item_files(item);
  if (state == 3) toast(s, "Annulé : " + name);
  else toast(s, "Échec (" + item.reason + ") : " + name);
}

}  // namespace vesk
