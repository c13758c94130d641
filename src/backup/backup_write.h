#pragma once
// Writing one backup archive, on a worker: everything it needs is handed to
// it by value when the backup starts.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backup/backup_list.h"
#include "util/result.h"

namespace vesk {

struct BackupJob {
  std::filesystem::path root;  // the data folder
  std::string kind;            // "manuelle", "auto" or "avant"
  // The settings, favourites and games files as the UI thread holds them,
  // taken on that thread: the worker never reads a file being rewritten.
  // None: there is nothing to take, the entry is left out.
  std::optional<std::string> settings, favs, games;
  // Background and logo file names the settings name (any order, repeats
  // allowed); only names of look files present go in.
  std::vector<std::string> look_files;
  std::vector<std::string> exts;  // store extensions, in the installed order
  std::optional<std::filesystem::path> vault_file;  // set when the vault is wanted
};

struct WrittenBackup {
  BackupInfo info;                  // the new archive, as the list shows it
  std::vector<std::string> pruned;  // automatic backups deleted after it
};

// Writes the archive (the archive library writes it under a temporary name
// and renames it into place when it is whole); the new archive, or the
// system's error text. A failed backup leaves nothing behind, the older
// archives untouched. An automatic backup prunes the older automatic ones.
// The archive keeps within the limits a restore accepts: a file that would
// pass them is left out.
Result<WrittenBackup> write_backup(const BackupJob& job, std::uint64_t now);

// Start-up: removes what backups a crash interrupted left in the backup
// folder (the archive library's temporary files, never an archive).
void remove_backup_leftovers(const std::filesystem::path& root);

}  // namespace vesk
