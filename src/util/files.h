#pragma once
// File helpers shared by every subsystem. Every file the program writes goes
// through write_file_atomic: a crash or a full disk never leaves a torn file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vesk {

namespace fs = std::filesystem;

// Every saved file has one temporary name: its own name + this suffix.
inline constexpr std::string_view kTempSuffix = ".tmp";

// The temporary name a save of target writes first.
fs::path temp_path_for(const fs::path& target);

// Who may read the saved file: its owner alone (the person's data), everyone
// (a menu entry, an icon), or everyone may also run it (a program).
enum class FileAccess { Owner, Readable, Program };

// Writes to the target's temporary name in the same folder, flushes, renames
// over target. Saves of one target wait for each other. A target that is a
// symbolic link is saved through to the file it points to.
Result<void> write_file_atomic(const fs::path& target, std::string_view bytes,
                               FileAccess access = FileAccess::Owner);

// Start-up: removes the temporary files that interrupted saves left in dir
// (regular files only, not folders, not links). Returns how many went.
std::size_t remove_temp_leftovers(const fs::path& dir);

// The whole file, or nothing when it cannot be read or is larger than max_bytes.
std::optional<std::string> read_file(const fs::path& path,
                                     std::size_t max_bytes = std::size_t(1) << 30);

}  // namespace vesk
