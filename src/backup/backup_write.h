#pragma once
// Writing one backup archive, on a worker: everything it needs is handed to
// it by value when the backup starts.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace vesk {

// Background and logo files larger than this stay out of an archive.
inline constexpr std::uint64_t kBackupLookFileMax = 41943040;
// An icon is a few kilobytes; a larger file in the icon folder is not ours.
inline constexpr std::uint64_t kBackupIconMax = std::uint64_t(4) << 20;

struct BackupJob {
  std::filesystem::path root;  // the data folder
  std::string kind;            // "manuelle", "auto" or "avant"
  // The settings, favourites and games files as the UI thread last wrote
  // them, taken on that thread: the worker never reads a file being
  // rewritten. None: the file could not be read, its entry is left out.
  std::optional<std::string> settings, favs, games;
  // Background and logo file names the settings name (any order, repeats
  // allowed); only safe names of files present go in.
  std::vector<std::string> look_files;
  std::vector<std::string> exts;  // store extensions, in the installed order
  std::optional<std::filesystem::path> vault_file;  // set when the vault is wanted
};

// Writes the archive under its temporary name and renames it into place;
// the archive's file name, or the system's error text. A failed backup
// leaves nothing behind, the older archives untouched. An automatic backup
// prunes the older automatic ones.
Result<std::string> write_backup(const BackupJob& job, std::uint64_t now);

}  // namespace vesk
