#pragma once
// Bringing a backup back: staging it for the next start, putting its files
// in place at that start before anything reads them, and importing an
// archive from elsewhere into the backup list.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup_list.h"
#include "util/result.h"

namespace vesk {

// In the data folder: the archive to restore at the next start, the vault
// choice, and the folder the restore works in.
inline constexpr std::string_view kRestoreArchive = "restaurer.veskbak";
inline constexpr std::string_view kRestoreVaultFlag = "restaurer.coffre";
inline constexpr std::string_view kRestoreWork = "restauration";

// Copies the archive to the data folder and writes the vault choice, for
// the next start; the system's error text when it cannot, and then neither
// is left there.
Result<void> stage_restore(const std::filesystem::path& root, const std::filesystem::path& archive,
                           bool with_vault);

struct RestoreOutcome {
  // A restore ran and was applied whole: the ids of the store extensions
  // the archive lists. Otherwise the reason, for the person; the data
  // folder is then as it was.
  Result<std::vector<std::string>> result;
};

// Test hook: called before each step of a restore ("copy icones/1.png",
// "old reglages.json", "new reglages.json"…); false makes that step fail.
using RestoreFault = std::function<bool(std::string_view step)>;

// Start-up, before any file of the data folder is read. Nothing when no
// restore was staged. The staged archive is taken out of its place before
// anything is applied, so a restore that fails runs only once. Every entry
// is first copied into the work folder; only when all are there do they
// replace the current files, each old file kept aside until all are in
// place: on any failure the old files come back, the data folder is wholly
// as before. A restore a crash interrupted is rolled back at the next start.
std::optional<RestoreOutcome> apply_pending_restore(const std::filesystem::path& root,
                                                    const RestoreFault& fault = {});

// Checks an archive from elsewhere as a restore would, and copies it into
// the backup folder under the name "vesk-importee-" + its creation stamp;
// the new archive as the list shows it, or the text for the person.
Result<BackupInfo> import_backup(const std::filesystem::path& root,
                                  const std::filesystem::path& source, std::uint64_t now);

}  // namespace vesk
