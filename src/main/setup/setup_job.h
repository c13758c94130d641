#pragma once
// One install or uninstall job, run on a worker from copies: the rules of
// setup/ with the system's tools, and the result the page is given.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/instance_channel.h"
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
  // Uninstall: the channel of a browser that may run on the installation's
  // data folder; none when that folder does not exist.
  std::shared_ptr<InstanceChannel> browser;
};

// Install: {exe, dir, warn}; uninstall: {kept}.
Result<OrderedJson> run_setup_job(const SetupJob& job, System& system, const SetupProgress& progress);

// Asks the browser running on the data folder to quit, then waits until it
// has let go of the folder, a few seconds at most (a browser that hangs is
// not waited for: its program file can be removed all the same). True when
// one was running and has ended. Afterwards this process holds the folder,
// so that no browser starts on it while the job runs.
using SetupPause = std::function<void(std::chrono::milliseconds)>;
bool close_running_browser(InstanceChannel& browser, const SetupPause& pause);

// The icons compiled into the program, by size.
std::vector<AppIcon> app_icons();

}  // namespace vesk
