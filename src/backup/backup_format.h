#pragma once
// What an archive holds: its entry names, and the limits the writer keeps
// within and the check refuses past. Both sides read these same numbers, so
// that every backup made here can be restored here.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vault/vault_file.h"

namespace vesk {

inline constexpr std::string_view kManifestEntry = "sauvegarde.json";
inline constexpr std::string_view kSettingsEntry = "reglages.json";
inline constexpr std::string_view kFavsEntry = "favoris.json";
inline constexpr std::string_view kGamesEntry = "gaming.json";
inline constexpr std::string_view kVaultEntry = "coffre.vesk";
inline constexpr std::string_view kVaultIndexEntry = "coffre.idx";
// Folders inside an archive: the icon cache, and background and logo files.
inline constexpr std::string_view kIconsFolder = "icones/";
inline constexpr std::string_view kLookFolder = "fichiers/";

// An archive of more entries, or more bytes in all, is refused whole.
inline constexpr std::size_t kBackupMaxEntries = 4096;
inline constexpr std::uint64_t kBackupMaxTotal = std::uint64_t(2) << 30;
// A manifest is a few hundred bytes; past this an archive is not ours.
inline constexpr std::uint64_t kManifestMaxBytes = std::uint64_t(1) << 20;
// The settings, favourites and games files.
inline constexpr std::uint64_t kBackupSideFileMax = std::uint64_t(16) << 20;
// The vault and its index: no vault of saved logins comes near.
inline constexpr std::uint64_t kBackupVaultMax = kMaxVaultFile;
// Background and logo files larger than this stay out of an archive.
inline constexpr std::uint64_t kBackupLookFileMax = 41943040;
// An icon is a few kilobytes; a larger file in the icon folder is not ours.
inline constexpr std::uint64_t kBackupIconMax = std::uint64_t(4) << 20;

}  // namespace vesk
