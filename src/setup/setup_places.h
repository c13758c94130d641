#pragma once
// Where a per-user installation of vesk puts each of its files: the program
// in ~/.local/opt/vesk, a link on the command path, a menu entry and icons
// where the desktop looks for them. Nothing here needs administrator rights.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "util/result.h"

namespace vesk {

namespace fs = std::filesystem;

using EnvReader = std::function<std::optional<std::string>(const std::string&)>;

struct SetupPlaces {
  fs::path home;
  fs::path install_dir;   // ~/.local/opt/vesk
  fs::path exe;           // <install_dir>/vesk
  fs::path data_dir;      // <install_dir>/Vesk-data
  fs::path record;        // <install_dir>/installation.json: what install wrote
  fs::path lock;          // <install_dir>/.installation.lock: one job at a time
  fs::path bin_link;      // ~/.local/bin/vesk
  fs::path applications;  // $XDG_DATA_HOME/applications (default ~/.local/share)
  fs::path desktop_file;  // <applications>/vesk.desktop
  fs::path icons;         // $XDG_DATA_HOME/icons/hicolor
  // The desktop folder as the person's user-dirs name it; empty when none.
  fs::path desktop_dir;
};

// The places for the home and data folders the environment names. An unset
// or relative XDG_DATA_HOME means ~/.local/share, as the desktop reads it.
// Fails without an absolute HOME: nothing can be placed then.
Result<SetupPlaces> setup_places(const EnvReader& env);

// The places of an installation whose program lives in install_dir (an
// install moved elsewhere keeps its own record there).
SetupPlaces places_in(SetupPlaces places, const fs::path& install_dir);

// The desktop folder of ~/.config/user-dirs.dirs (XDG_DESKTOP_DIR), or
// ~/Desktop; empty when that folder does not exist.
fs::path desktop_folder(const fs::path& home, const fs::path& config_home);

}  // namespace vesk
