#pragma once
// The names of backup archives: how a new one is named, and which names a
// page may hand back to act on one.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// The folder of the data folder the archives live in.
inline constexpr std::string_view kBackupFolder = "sauvegardes";
inline constexpr std::string_view kBackupExtension = ".veskbak";

// The creation time in UTC as eight digits, "-", six digits.
std::string backup_stamp(std::uint64_t unix_seconds);

// prefix + stamp + ".veskbak", or with "-2", "-3", … before ".veskbak" when
// that name is already in dir: the first free one.
std::string free_archive_name(const std::filesystem::path& dir, std::string_view prefix,
                              std::string_view stamp);

// "vesk-" + kind + "-" + stamp, made free in dir.
std::string archive_name(const std::filesystem::path& dir, std::string_view kind,
                         std::uint64_t unix_seconds);

// The archive a page names: a safe name ending in ".veskbak" that is a
// regular file of root's backup folder; otherwise nothing.
std::optional<std::filesystem::path> resolve_backup(const std::filesystem::path& root,
                                                    std::string_view name);

}  // namespace vesk
