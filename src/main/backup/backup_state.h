#pragma once
// The backups' share of AppState, and the work its workers hand back.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backup/backup_list.h"
#include "backup/backup_restore.h"
#include "platform/types.h"
#include "util/result.h"

namespace vesk {

struct PendingRestore {
  std::filesystem::path archive;
  bool vault = false;
};

// Backup work done on a worker, other than writing an archive.
struct BackupWork {
  enum class Job {
    Check,   // an archive checked for a restore (restore: what to restore)
    Stage,   // the restore staged for the next start
    Import,  // an archive copied in (added: the new archive)
    Export,  // an archive copied out
    Seals,   // archived vaults bound to an account looked at (foreign)
  } job = Job::Check;
  Result<void> result;  // the text for the person when it failed
  std::optional<PendingRestore> restore;
  std::optional<BackupInfo> added;
  // Archive name, and whether its vault is another account's.
  std::vector<std::pair<std::string, bool>> foreign;
};

struct BackupState {
  // A backup is being written, or a restore checked or staged: nothing else
  // of the kind starts meanwhile.
  bool busy = false;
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
  // Imports and exports running: the exit waits for them.
  int copies = 0;
  // Archives whose vault is bound to an account, by name, once looked at:
  // true when it is another account's (it would not open here).
  std::map<std::string, bool> foreign_vaults;
  bool seals_looked_at = false;  // a look at them is running
};

}  // namespace vesk
