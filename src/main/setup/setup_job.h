#pragma once
// One install or uninstall job, run on a worker from copies: the rules of
// setup/ with the system's tools, and the result the page is given.
#include <filesystem>
#include <optional>

#include "platform/system.h"
#include "setup/install_job.h"
#include "util/json.h"

namespace vesk {

struct SetupJob {
  SetupPlaces places;
  std::optional<std::filesystem::path> running_exe;
  bool install = true;
  bool desktop = true;
  bool menu = true;
  bool delete_data = false;
};

// Install: {exe, dir, warn}; uninstall: {kept}.
Result<OrderedJson> run_setup_job(const SetupJob& job, System& system, const SetupProgress& progress);

// The icons compiled into the program, by size.
std::vector<AppIcon> app_icons();

// A true/false member of a page message, `fallback` when missing or not one.
bool bool_member(const Json& msg, const char* key, bool fallback);

}  // namespace vesk
