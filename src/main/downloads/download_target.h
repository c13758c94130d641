#pragma once
// Where a downloaded file goes: a plain file name in the download folder,
// never over a file that is already there.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// The file name for a download: the name the site proposes, else the last
// segment of the address, else "fichier". Both come from outside, so the
// result is always one plain name: no folder part, no "." or "..", no
// control characters, no leading dot, at most 200 bytes.
std::string download_file_name(std::string_view url, std::string_view suggested);

// folder/name when nothing is there, else the first free "stem (n).ext"
// for n up to 999; nothing when all are taken.
std::optional<std::filesystem::path> free_download_path(const std::filesystem::path& folder,
                                                        const std::string& name);

}  // namespace vesk
