#pragma once
// Where a program shortcut's file is now, and how it is started.
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace vesk {

// "app-1.0.9013" splits into "app-" and "1.0.9013"; "v2.1.3" into "v" and
// "2.1.3". True when the name has such a version part: at least 3
// characters, a digit, only ASCII letters, digits, '-', '.' and '_', and a
// digit first when shorter than 8.
bool is_versioned_folder(std::string_view name, std::string_view* prefix = nullptr);

// A program inside a versioned folder is looked for in every sibling folder
// of the same prefix: the newest file of that name wins (programs that
// update themselves into a new folder). Otherwise the path when it exists.
std::optional<std::filesystem::path> resolve_program_path(const std::filesystem::path& path);

// The newest of existing files by last-write time (unreadable times count
// as the oldest).
std::optional<std::filesystem::path> newest_file(std::span<const std::filesystem::path> files);

enum class ProgramWay {
  DesktopEntry,  // a ".desktop" file: started from its entry
  Executable,    // a regular file anyone may run: spawned
  Document,      // anything else: opened with its default application
};
ProgramWay program_way(const std::filesystem::path& file);

}  // namespace vesk
