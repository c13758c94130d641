#pragma once
// The download list of this run (kept in memory only) and what the engine's
// download callbacks share with it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "downloads/download_log.h"
#include "events/user_event.h"
#include "platform/types.h"
#include "platform/web_view.h"

namespace vesk {

// A direct transfer's side of an item: the cancel flag its worker reads,
// and the number of the run, so that events of an earlier run are ignored.
struct DirectHandle {
  std::atomic<bool> cancel{false};
  std::uint64_t run = 0;
};

struct DownloadItem {
  std::uint32_t id = 0;
  std::string url;
  std::filesystem::path path;
  bool path_final = false;
  std::uint8_t state = 0;  // 0 running, 1 done, 2 failed, 3 cancelled
  std::string reason;
  std::uint64_t received = 0;
  std::uint64_t total = 0;
  bool checking = false;
  std::optional<TimePoint> stall_since;
  bool cancel_requested = false;
  bool retried = false;
  std::shared_ptr<DirectHandle> direct;
  std::optional<TabId> origin_tab;
  // The person chose this file in a save dialog (and agreed to replace it);
  // otherwise `path` is a name vesk reserved with an empty file.
  bool chosen = false;
  // The ".part" file of the direct transfer in progress.
  std::filesystem::path part;
  // Of a private tab: never shown to extensions.
  bool ghost = false;
  std::string by_extension;  // the extension that asked for it, or ""
};

// An engine download until it ends, by item id.
struct EngineOperation {
  std::shared_ptr<EngineDownload> download;
  // The folder refused the reservation: the download was cancelled and
  // fails with this reason.
  std::string refusal;
  bool reserved = false;
};

// A file link waiting for the save dialog.
struct PendingLink {
  std::optional<TabId> tab;
  std::string url;
  // The id the item takes, given out before the dialog (an extension has it).
  std::uint32_t id = 0;
  std::string by_extension;
};

struct DownloadsState {
  std::vector<DownloadItem> items;  // newest first
  // Shared by engine and direct downloads; the first id is 1.
  std::uint32_t next_id = 1;
  std::map<std::uint32_t, EngineOperation> operations;
  std::map<std::uint32_t, PendingLink> pending_links;
  std::filesystem::path last_save_dir;
  DownloadLog log;
  std::uint64_t next_run = 1;
  // The timer's next progress pass.
  std::optional<TimePoint> tick_at;
  // When the program started: the log's times count from here.
  TimePoint started{};
};

}  // namespace vesk
