#pragma once
// Finding a launcher's Linux application: a desktop entry under the XDG data
// folders (Flatpak's exports included), a program on PATH, or an install
// folder of the platform. The environment comes in as values, so the search
// can run on any folder tree.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "games/launchers.h"

namespace vesk {

struct LauncherEnv {
  std::string path;                 // PATH
  std::filesystem::path home;       // HOME, "" when unset
  std::string xdg_data_home;        // "" when unset: ~/.local/share
  std::string xdg_data_dirs;        // "" when unset: /usr/local/share:/usr/share
  // The built-in absolute folders (system data folders, /opt, /usr/share…)
  // are looked for under this; "/" outside tests.
  std::filesystem::path root = "/";
};

// The "applications" folders, most important first: the user's data folder,
// the system's, then Flatpak's exports (the user's, then the system's).
std::vector<std::filesystem::path> application_dirs(const LauncherEnv& env);

// The newest existing file any pattern matches: "~/" is the home folder, an
// absolute pattern lies under env.root, and a component holding '*' matches
// every entry whose name fits it. Relative patterns match nothing.
std::optional<std::filesystem::path> newest_match(std::span<const std::string_view> patterns,
                                                  const LauncherEnv& env);

// A program by name in PATH's folders (first found), runnable.
std::optional<std::filesystem::path> find_on_path(std::string_view name, const LauncherEnv& env);

struct LauncherApp {
  enum class Way { DesktopEntry, Executable } way;
  std::filesystem::path path;
};

// Desktop entries first (they know how the application wants to be started,
// Flatpak included), then PATH, then the install folders.
std::optional<LauncherApp> find_launcher_app(const Launcher& launcher, const LauncherEnv& env);

// '*' matches any run of characters (none included); everything else itself.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace vesk
