#include "main/setup/setup_job.h"

#include <chrono>
#include <thread>

#include "main/startup/instance_message.h"
#include "setup/setup_texts.h"
#include "util/embedded.h"

namespace vesk {

namespace {

// Every step stays on the page long enough to be read.
constexpr std::chrono::milliseconds kStepShown{220};
// A browser's quit takes about a second, three at most while its last work
// ends; then its process goes.
constexpr int kQuitSendAttempts = 4;
constexpr int kQuitChecks = 30;
constexpr std::chrono::milliseconds kQuitCheck{200};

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

bool close_running_browser(InstanceChannel& browser, const SetupPause& pause) {
  if (browser.claim()) return false;
  std::string quit = instance_message({InstanceRequest::Kind::Quit, "", false});
  bool sent = false;
  for (int attempt = 1; attempt <= kQuitSendAttempts && !sent; ++attempt) {
    SendResult r = browser.send(quit);
    sent = r == SendResult::Sent;
    if (r == SendResult::NoServer) break;
    if (!sent) pause(kQuitCheck);
  }
  // Not reached (a browser between two starts, or one that serves no
  // channel): it is waited for all the same, it may be ending.
  for (int check = 0; check < kQuitChecks; ++check) {
    pause(kQuitCheck);
    if (browser.claim()) return true;
  }
  return false;
}

Result<OrderedJson> run_setup_job(const SetupJob& job, System& system, const SetupProgress& progress) {
  if (!job.running_exe) return fail("/proc/self/exe");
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
  shown(10, setup_texts::kClosing);
  if (job.browser) close_running_browser(*job.browser, [&files](std::chrono::milliseconds d) { files->pause(d); });
  auto kept = run_uninstall(job.places, job.delete_data, *files, shown);
  if (!kept) return fail(kept.error());
  return OrderedJson{{"kept", *kept}};
}

}  // namespace vesk
