#pragma once
// Safe extraction of an extension archive. Entries can never leave the target
// folder: absolute names, "." and "..", backslashes, drive letters, empty names
// and links are refused; only folders and regular files are created, never
// over an existing file; and the amount written is capped so that a small
// archive cannot fill the disk.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace vesk {

namespace fs = std::filesystem;

struct UnpackLimits {
  std::uint64_t max_entries = 20000;
  std::uint64_t max_total_bytes = std::uint64_t(1) << 30;  // all files together, as written
};

// Whether an archive entry name is one we would write, and the relative path
// it becomes. Directory entries end in "/".
bool is_safe_entry_name(std::string_view name);

// Names reserved for the program's own bookkeeping in an extension folder;
// a package or a copied folder never provides them.
bool is_reserved_top_level_name(std::string_view relative_name);

// Extracts every entry of `archive` into `folder`, which exists and is empty.
// Errors are the user-facing texts: "archive illisible (...)" when the
// directory cannot be read, "extraction impossible (...)" otherwise.
Result<void> extract_zip(std::string_view archive, const fs::path& folder,
                         const UnpackLimits& limits = {});

}  // namespace vesk
