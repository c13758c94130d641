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

// Writes to a temporary name in the same folder, flushes, renames over target.
Result<void> write_file_atomic(const fs::path& target, std::string_view bytes);

// The whole file, or nothing when it cannot be read or is larger than max_bytes.
std::optional<std::string> read_file(const fs::path& path,
                                     std::size_t max_bytes = std::size_t(1) << 30);

}  // namespace vesk
