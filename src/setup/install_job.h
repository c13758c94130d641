#pragma once
// Installing vesk for the person's account alone, step by step, and taking
// it away again. Each step posts its progress; a failure ends the job with
// its text, and what was written up to then stays listed in the record.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/install_record.h"
#include "setup/setup_files.h"
#include "setup/setup_places.h"
#include "util/result.h"

namespace vesk {

inline constexpr std::string_view kSetupAuthor = "k7mo";

using SetupProgress = std::function<void(int pct, std::string_view label)>;

struct AppIcon {
  int size = 0;           // pixels; 0 for the scalable one
  std::string_view png;
};

struct InstallOptions {
  bool desktop = true;  // a launcher on the desktop
  bool menu = true;     // the menu entry (with its uninstall action) and icons
};

struct InstallOutcome {
  std::filesystem::path exe;
  std::filesystem::path dir;
  std::string warn;  // "" or why something beside the program was not made
};

Result<InstallOutcome> run_install(const SetupPlaces& places, const std::filesystem::path& running_exe,
                                   const std::vector<AppIcon>& icons, InstallOptions options,
                                   SetupFiles& files, const SetupProgress& progress);

// The installation that an uninstall of the program at running_exe removes:
// the one whose record lies beside it, else the account's own.
SetupPlaces installation_of(const SetupPlaces& places, const std::filesystem::path& running_exe);

// Removes what the record lists, newest first: files and links only while
// they are still what the install made, folders only when empty. The data
// folder goes too when delete_data. Returns the kept data folder ("" when
// deleted).
Result<std::string> run_uninstall(const SetupPlaces& places, bool delete_data, SetupFiles& files,
                                  const SetupProgress& progress);

}  // namespace vesk
