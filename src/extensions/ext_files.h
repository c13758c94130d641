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
// refused when empty, absolute, holding a ".." part, a backslash or a NUL,
// or when the file (or a folder on the way) is a link that leads out of the
// folder.
std::optional<fs::path> resolve_extension_file(const fs::path& folder, std::string_view relative);

// The media type of a file an extension serves, by its name's extension.
std::string extension_file_type(std::string_view name);

}  // namespace vesk
