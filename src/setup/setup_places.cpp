/*
 * Works out the paths of an installation from the environment and the person's desktop settings,
 * without creating anything. places_in sets the paths inside the install folder, and setup_places
 * adds those that lie outside it. The two groups are kept apart so that an installation in another
 * folder can change the first alone.
 */
#include "setup/setup_places.h"

#include <sstream>

#include "util/files.h"

namespace vesk {

namespace {

std::optional<fs::path> absolute_env(const EnvReader& env, const std::string& name) {
  auto v = env(name);
  // Unset, empty and relative values are treated alike; the caller then fails for HOME and falls
  // back to a default for the others.
  if (!v || v->empty() || !fs::path(*v).is_absolute()) return std::nullopt;
  return fs::path(*v);
}

}  // namespace

SetupPlaces places_in(SetupPlaces p, const fs::path& install_dir) {
  p.install_dir = install_dir;
  p.exe = install_dir / "vesk";
  p.data_dir = install_dir / "Vesk-data";
  p.record = install_dir / "installation.json";
  p.lock = install_dir / ".installation.lock";
  return p;
}

Result<SetupPlaces> setup_places(const EnvReader& env) {
  auto home = absolute_env(env, "HOME");
  if (!home) return fail("HOME");
  SetupPlaces p;
  p.home = *home;
  p = places_in(std::move(p), *home / ".local" / "opt" / "vesk");
  p.bin_link = *home / ".local" / "bin" / "vesk";
  fs::path data_home = absolute_env(env, "XDG_DATA_HOME").value_or(*home / ".local" / "share");
  p.applications = data_home / "applications";
  p.desktop_file = p.applications / "vesk.desktop";
  p.icons = data_home / "icons" / "hicolor";
  fs::path config_home = absolute_env(env, "XDG_CONFIG_HOME").value_or(*home / ".config");
  p.desktop_dir = desktop_folder(*home, config_home);
  return p;
}

fs::path desktop_folder(const fs::path& home, const fs::path& config_home) {
  fs::path dir = home / "Desktop";
  if (auto text = read_file(config_home / "user-dirs.dirs", 64 * 1024)) {
    std::istringstream lines(*text);
    std::string line;
    // There is no stop at the first match, so the last matching line counts.
    while (std::getline(lines, line)) {
      constexpr std::string_view kKey = "XDG_DESKTOP_DIR=\"";
      if (!line.starts_with(kKey) || !line.ends_with('"')) continue;
      // Cuts the key and the closing quote: "$HOME/Bureau" remains, and dropping its first six
      // characters below gives home / "Bureau".
      std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
      if (value == "$HOME/") dir.clear();
      else if (value.starts_with("$HOME/")) dir = home / value.substr(6);
      else if (value.starts_with("/")) dir = value;
      // "$HOME/" alone means the desktop is the home folder: no launcher then.
      else dir.clear();
    }
  }
  std::error_code ec;
  // An empty result makes the install skip the desktop launcher.
  if (dir.empty() || dir == home || !fs::is_directory(dir, ec)) return {};
  return dir;
}

}  // namespace vesk
