#pragma once
// The backups' share of AppState.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup_list.h"
#include "backup/backup_restore.h"
#include "platform/types.h"

namespace vesk {

struct PendingRestore {
  std::filesystem::path archive;
  bool vault = false;
};

struct BackupState {
  bool busy = false;  // a backup is being written
  std::optional<std::vector<BackupInfo>> list_cache;
  // A restore waiting for its safety backup to end.
  std::optional<PendingRestore> pending_restore;
  // What the restore at this start did, if one ran.
  std::optional<RestoreOutcome> restored;
  // Store extensions of a restored archive that are not installed: given to
  // the extension installer once the browser runs.
  std::vector<std::string> to_reinstall;
  // When the automatic backup of this start is considered.
  std::optional<TimePoint> auto_at;
  // Wall-clock seconds since 1970 (a test sets its own).
  std::function<std::uint64_t()> clock;
};

}  // namespace vesk
