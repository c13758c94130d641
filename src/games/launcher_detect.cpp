/*
 * Looks for a launcher's installed application in three stages, stopping at the first that finds
 * something: desktop entries, then programs on PATH, then install-folder patterns. Patterns are
 * split into path components and expanded folder by folder, and the newest of the files found is
 * taken. File system errors count as "not there", so an unreadable folder does not stop the
 * search.
 */
#include "games/launcher_detect.h"

#include <unistd.h>

#include <algorithm>

#include "games/program_path.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

// Empty items are skipped: "/a::/b:" gives "/a" and "/b".
std::vector<std::string> split_colons(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    std::size_t cut = list.find(':');
    std::string_view part = list.substr(0, cut);
    if (!part.empty()) out.emplace_back(part);
    if (cut == std::string_view::npos) break;
    list.remove_prefix(cut + 1);
  }
  return out;
}

// A built-in absolute folder, under the root the search runs on.
fs::path under_root(const LauncherEnv& env, std::string_view absolute) {
  // The leading slash must go, because joining an absolute path would discard the root: with root
  // "/tmp/t", "/usr/share" becomes "/tmp/t/usr/share".
  return env.root / fs::path(absolute).relative_path();
}

// Folders can pass the X_OK test as well, hence the regular-file test.
bool is_runnable_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// Handles one component per call and adds to `out` only when none are left and the path is a
// regular file.
void expand(const fs::path& base, std::span<const std::string> parts, std::vector<fs::path>& out) {
  if (parts.empty()) {
    std::error_code ec;
    if (fs::is_regular_file(base, ec)) out.push_back(base);
    return;
  }
  const std::string& part = parts.front();
  // A plain component is joined without listing the folder; if it does not exist, the final file
  // test or the next listing finds nothing.
  if (part.find('*') == std::string::npos) {
    expand(base / part, parts.subspan(1), out);
    return;
  }
  std::error_code ec;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
    if (wildcard_match(part, it->path().filename().string())) expand(it->path(), parts.subspan(1), out);
}

}  // namespace

// For "a*b" against "abcb", the star first takes nothing and "b" matches too early. The pattern
// then runs out, so the star takes "b", then "bc", and the last "b" fits.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  // Greedy with one back-track point: enough for '*' alone.
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Lets the last star take one more character and retries what follows it.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<fs::path> application_dirs(const LauncherEnv& env) {
  std::vector<fs::path> data;
  if (!env.xdg_data_home.empty() && fs::path(env.xdg_data_home).is_absolute()) data.emplace_back(env.xdg_data_home);
  else if (!env.home.empty()) data.push_back(env.home / ".local/share");
  std::vector<std::string> dirs = split_colons(env.xdg_data_dirs);
  // The system defaults stand in only when the variable gives no entries; relative entries are
  // ignored but still count as given.
  if (dirs.empty()) {
    data.push_back(under_root(env, "/usr/local/share"));
    data.push_back(under_root(env, "/usr/share"));
  } else {
    for (const std::string& d : dirs)
      if (fs::path(d).is_absolute()) data.emplace_back(d);
  }
  if (!env.home.empty()) data.push_back(env.home / ".local/share/flatpak/exports/share");
  data.push_back(under_root(env, "/var/lib/flatpak/exports/share"));
  std::vector<fs::path> out;
  for (const fs::path& d : data) {
    fs::path apps = d / "applications";
    // A repeated folder keeps its first, more important place.
    if (std::find(out.begin(), out.end(), apps) == out.end()) out.push_back(std::move(apps));
  }
  return out;
}

// Matches of all the patterns are pooled before the newest is picked, so the order of the patterns
// does not rank them.
std::optional<fs::path> newest_match(std::span<const std::string_view> patterns, const LauncherEnv& env) {
  std::vector<fs::path> found;
  for (std::string_view pattern : patterns) {
    fs::path base;
    if (pattern.starts_with("~/")) {
      if (env.home.empty()) continue;
      base = env.home;
      pattern.remove_prefix(2);
    } else if (pattern.starts_with('/')) {
      base = env.root;
      pattern.remove_prefix(1);
    } else {
      continue;
    }
    std::vector<std::string> parts;
    for (const auto& part : fs::path(pattern)) {
      std::string s = part.string();
      if (s == "..") {  // the table never climbs out of its folder
        // Leaves no parts, so the whole pattern is skipped.
        parts.clear();
        break;
      }
      if (!s.empty() && s != ".") parts.push_back(std::move(s));
    }
    if (!parts.empty()) expand(base, parts, found);
  }
  return newest_file(found);
}

std::optional<fs::path> find_on_path(std::string_view name, const LauncherEnv& env) {
  // A name with a slash could lead out of the PATH folder it is joined to.
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  for (const std::string& dir : split_colons(env.path)) {
    if (!fs::path(dir).is_absolute()) continue;  // a relative PATH entry depends on where vesk runs
    fs::path p = fs::path(dir) / name;
    if (is_runnable_file(p)) return p;
  }
  return std::nullopt;
}

std::optional<LauncherApp> find_launcher_app(const Launcher& l, const LauncherEnv& env) {
  if (!l.desktop_ids.empty()) {
    // Folders are the outer loop: any of the ids in a more important folder beats an earlier id in
    // a later one.
    for (const fs::path& dir : application_dirs(env))
      for (std::string_view id : l.desktop_ids) {
        std::error_code ec;
        fs::path entry = dir / id;
        if (fs::is_regular_file(entry, ec)) return LauncherApp{LauncherApp::Way::DesktopEntry, entry};
      }
  }
  for (std::string_view name : l.programs)
    if (auto p = find_on_path(name, env)) return LauncherApp{LauncherApp::Way::Executable, *p};
  if (auto p = newest_match(l.folders, env)) return LauncherApp{LauncherApp::Way::Executable, *p};
  return std::nullopt;
}

}  // namespace vesk
