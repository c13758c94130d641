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

// Writes every byte to an open descriptor (again after an interruption);
// 0, or the errno of the write that failed.
int write_all(int fd, const char* bytes, std::size_t size);

// Copies from to to through to's temporary name, flushed, then renamed into
// place: a failed copy never leaves half a file under the target's name.
// With replace false, a file already at to is never replaced (the error
// text of EEXIST). The system's error text on failure.
Result<void> copy_file_atomic(const fs::path& from, const fs::path& to, bool replace = true);

// Renames from to to unless something is already there. false with err set
// (EEXIST when the name is taken).
bool move_no_replace(const fs::path& from, const fs::path& to, int& err);

// Start-up: removes the temporary files that interrupted saves left in dir
// (regular files only, not folders, not links). Returns how many went.
std::size_t remove_temp_leftovers(const fs::path& dir);

// The whole file, or nothing when it cannot be read or is larger than max_bytes.
std::optional<std::string> read_file(const fs::path& path,
                                     std::size_t max_bytes = std::size_t(1) << 30);

}  // namespace vesk
