#pragma once
// File names that come from outside (a settings file, a page, an archive, a
// download) pass one check before they name a file of ours.
#include <filesystem>
#include <string_view>

namespace vesk {

// One plain path component: not empty, at most 255 bytes, not "." or "..",
// no '/', '\\', NUL or other control character.
bool is_safe_name(std::string_view name);

// A safe name that is a regular file directly in dir (a link or a folder of
// that name is not).
bool is_regular_file_in(const std::filesystem::path& dir, std::string_view name);

}  // namespace vesk
