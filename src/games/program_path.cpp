/*
 * Finds the current copy of a program that moves to a new folder with each version, and tells how
 * a file is started. resolve_program_path takes the prefix of the saved folder from
 * is_versioned_folder, gathers the same file name under its siblings and lets newest_file choose.
 * File queries use error codes, so an unreadable path counts as absent.
 */
#include "games/program_path.h"

#include <algorithm>
#include <vector>

#include "util/text.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

fs::file_time_type write_time(const fs::path& p) {
  std::error_code ec;
  auto t = fs::last_write_time(p, ec);
  return ec ? fs::file_time_type::min() : t;
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

bool is_versioned_folder(std::string_view name, std::string_view* prefix) {
  // The first separator ends the prefix: "my-app-1.2.3" gives "my-" and "app-1.2.3". A leading 'v'
  // counts only when there is no separator.
  std::size_t cut = name.find_first_of("-_");
  std::string_view pre;
  if (cut != std::string_view::npos) pre = name.substr(0, cut + 1);
  else if (!name.empty() && (name[0] == 'v' || name[0] == 'V')) pre = name.substr(0, 1);
  std::string_view version = name.substr(pre.size());
  if (version.size() < 3 || std::ranges::none_of(version, is_digit)) return false;
  if (!std::ranges::all_of(version, [](char c) { return is_alnum(c) || c == '-' || c == '.' || c == '_'; }))
    return false;
  // Refuses "app-x64", whose "x64" is short and starts with a letter, but accepts "app-beta2024",
  // whose version has 8 characters.
  if (version.size() < 8 && !is_digit(version[0])) return false;
  if (prefix) *prefix = pre;
  return true;
}

std::optional<fs::path> newest_file(std::span<const fs::path> files) {
  std::optional<fs::path> best;
  fs::file_time_type best_time = fs::file_time_type::min();
  for (const fs::path& f : files) {
    if (!is_file(f)) continue;
    auto t = write_time(f);
    // Testing `best` first lets a file with an unreadable time win when it is alone. On equal
    // times the earlier one stays.
    if (!best || t > best_time) {
      best = f;
      best_time = t;
    }
  }
  return best;
}

std::optional<fs::path> resolve_program_path(const fs::path& path) {
  fs::path file = path.filename(), folder = path.parent_path();
  std::string folder_name = folder.filename().string();
  std::string_view prefix;
  if (!file.empty() && is_versioned_folder(folder_name, &prefix)) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      std::string_view other;
      if (!it->is_directory(ec) || !is_versioned_folder(name, &other) || other != prefix) continue;
      found.push_back(it->path() / file);
    }
    // Siblings without the file are dropped by newest_file. When none has it, the saved path
    // itself is tried below.
    if (auto best = newest_file(found)) return best;
  }
  if (is_file(path)) return path;
  std::error_code ec;
  if (fs::exists(path, ec)) return path;
  return std::nullopt;
}

// The extension is tested first, so a ".desktop" file with an execute bit still starts from its
// entry.
ProgramWay program_way(const fs::path& file) {
  if (ascii_lower(file.extension().string()) == ".desktop") return ProgramWay::DesktopEntry;
  std::error_code ec;
  auto st = fs::status(file, ec);
  if (!ec && fs::is_regular_file(st) && (st.permissions() & fs::perms::owner_exec) != fs::perms::none)
    return ProgramWay::Executable;
  return ProgramWay::Document;
}

}  // namespace vesk
