/*
 * Carries out an install or uninstall described by plain values and turns the outcome into the
 * JSON object the page receives. run_setup_job blocks until the work is over and passes each step
 * to the progress callback, so it belongs on a worker and not on the window's thread.
 */
#include "main/setup/setup_job.h"

#include <chrono>
#include <thread>

#include "util/embedded.h"

namespace vesk {

namespace {

// Every step stays on the page long enough to be read.
constexpr std::chrono::milliseconds kStepShown{220};

}  // namespace

std::vector<AppIcon> app_icons() {
  std::vector<AppIcon> icons;
  for (int size : {16, 32, 48, 64, 128, 256}) {
    std::string_view png = embedded("icons/app/vesk-" + std::to_string(size) + ".png");
    // A size with no embedded picture is left out, so the list can be shorter than the sizes
    // tried.
    if (!png.empty()) icons.push_back({size, png});
  }
  return icons;
}

bool bool_member(const Json& msg, const char* key, bool fallback) {
  if (!msg.is_object() || !msg.contains(key) || !msg[key].is_boolean()) return fallback;
  return msg[key].get<bool>();
}

Result<OrderedJson> run_setup_job(const SetupJob& job, System& system, const SetupProgress& progress) {
  // Checked ahead of both branches, so an uninstall fails without the path too.
  if (!job.running_exe) return fail("/proc/self/exe");
  // The wait follows the report, so the step is on show meanwhile. Ten steps add 2.2 seconds to a
  // job.
  SetupProgress shown = [&progress](int pct, std::string_view label) {
    progress(pct, label);
    std::this_thread::sleep_for(kStepShown);
  };
  auto files = disk_setup_files(
      [&system](const std::string& name, const std::vector<std::string>& args) { return system.run_and_wait(name, args); });
  if (job.install) {
    auto done = run_install(job.places, *job.running_exe, app_icons(), {job.desktop, job.menu}, *files, shown);
    if (!done) return fail(done.error());
    return OrderedJson{{"exe", done->exe.string()}, {"dir", done->dir.string()}, {"warn", done->warn}};
  }
  auto kept = run_uninstall(job.places, job.delete_data, *files, shown);
  if (!kept) return fail(kept.error());
  return OrderedJson{{"kept", *kept}};
}

}  // namespace vesk
