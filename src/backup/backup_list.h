#pragma once
// The manifest "sauvegarde.json" of an archive, and the list of archives in
// the backup folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace vesk {

inline constexpr std::string_view kManifestEntry = "sauvegarde.json";
// A manifest is a few hundred bytes; past this an archive is not ours.
inline constexpr std::uint64_t kManifestMaxBytes = std::uint64_t(1) << 20;
// Automatic backups: one a day at most, the last seven kept.
inline constexpr std::uint64_t kAutoBackupEvery = 72000;
inline constexpr std::size_t kAutoBackupsKept = 7;

// The manifest's exact text: compact, members in ascending byte order.
std::string manifest_text(std::uint64_t created, const std::vector<std::string>& exts,
                          std::string_view kind, bool vault);

// The manifest of an archive file when it is a backup of ours (an object
// whose `app` is "vesk"); nothing otherwise, whatever is wrong.
std::optional<Json> read_backup_manifest(const std::filesystem::path& archive);

struct BackupInfo {
  std::string name;
  std::string kind;
  std::uint64_t created = 0;
  std::uint64_t size = 0;
  bool vault = false;
  std::uint64_t exts = 0;
  std::string version;
};

BackupInfo backup_info(std::string name, std::uint64_t size, const Json& manifest);

// Every backup of root's backup folder, newest first (ties keep folder order).
std::vector<BackupInfo> list_backups(const std::filesystem::path& root);

// No automatic backup in the list was created within the last 20 hours.
bool auto_backup_due(const std::vector<BackupInfo>& list, std::uint64_t now);

// Deletes the automatic backups after the seventh newest (errors ignored).
void prune_auto_backups(const std::filesystem::path& root);

}  // namespace vesk
