#pragma once
// Files of an installed extension named by the extension itself (its
// manifest, its pages, a page's request): outside input. A name reaches a
// file only when it stays inside the extension's folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

namespace fs = std::filesystem;

// The regular file `relative` names inside `folder`: leading "/" removed;
// refused when it is not a name an archive entry could have
// (`is_safe_entry_name`: no "." or ".." part, no backslash, no control
// character), when it is one of the program's own files there (the
// unpacked folder's marker, the manifest as installed), or when the file
// (or a folder on the way) is a link that leads out of the folder.
std::optional<fs::path> resolve_extension_file(const fs::path& folder, std::string_view relative);

// Whether `inner` is `outer` or below it, comparing the paths' parts as
// written (give canonical paths to follow links).
bool is_inside(const fs::path& inner, const fs::path& outer);

}  // namespace vesk
