#pragma once
// The manifest "sauvegarde.json" of an archive, and the list of archives in
// the backup folder.
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace vesk {

// Automatic backups: one a day at most, the last seven kept.
inline constexpr std::uint64_t kAutoBackupEvery = 72000;
inline constexpr std::size_t kAutoBackupsKept = 7;

// The manifest's exact text: compact, members in ascending byte order.
std::string manifest_text(std::uint64_t created, const std::vector<std::string>& exts,
                          std::string_view kind, bool vault);

// The manifest at this entry of an open archive when it is one of ours (an
// object whose `app` is "vesk"); nothing otherwise, whatever is wrong.
std::optional<Json> manifest_at(zip_t* zip, zip_uint64_t index);
// The same for an archive file, its manifest found by name.
std::optional<Json> read_backup_manifest(const std::filesystem::path& archive);

// When the archive's vault entry is bound to an account (its key mixes in a
// secret sealed under that account's key): that sealed secret, which only
// the account that made the vault can open. Nothing for a vault that is not
// bound, or an entry that is not a vault.
std::optional<std::string> archived_vault_seal(zip_t* zip, zip_uint64_t vault_index);

struct BackupInfo {
  std::string name;
  std::string kind;
  std::uint64_t created = 0;
  std::uint64_t size = 0;
  bool vault = false;
  std::uint64_t exts = 0;
  std::string version;
  // The vault in it is bound to an account: its sealed secret.
  std::optional<std::string> vault_seal;
};

BackupInfo backup_info(std::string name, std::uint64_t size, const Json& manifest);

// One archive's entry in the list: nothing when the file is not a backup.
std::optional<BackupInfo> read_backup_info(const std::filesystem::path& archive);

// Every backup of root's backup folder, newest first (ties keep folder order).
std::vector<BackupInfo> list_backups(const std::filesystem::path& root);

// Puts b in a list sorted newest first, after those of the same time.
void insert_backup(std::vector<BackupInfo>& list, BackupInfo b);

// No automatic backup in the list was created within the last 20 hours.
bool auto_backup_due(const std::vector<BackupInfo>& list, std::uint64_t now);

// Deletes the automatic backups after the seventh newest (errors ignored);
// the names of those deleted.
std::vector<std::string> prune_auto_backups(const std::filesystem::path& root);

}  // namespace vesk
