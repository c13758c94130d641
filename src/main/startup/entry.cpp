#include "main/startup/entry.h"

#include <cstdio>
#include <thread>

#include "main/setup/setup_window.h"
#include "main/startup/command_line.h"
#include "main/startup/data_dir.h"
#include "main/startup/instance_message.h"
#include "main/startup/instance_name.h"
#include "main/startup/run_browser.h"
#include "settings/i18n/language.h"
#include "util/address.h"

namespace vesk {

namespace {
constexpr int kRestartClaimTries = 10;
}  // namespace

int vesk_main(Platform& platform, const std::vector<std::string>& args) {
  LaunchRequest req = read_command_line(args, engine_by_id("ddg").search_prefix);

  if (req.uninstall) return run_setup_window(platform, true);
  // Started with nothing to open from a folder that is neither an
  // installation nor a portable copy: the installer. A program in a folder
  // the person cannot write to was put there by the system's package
  // manager and runs as it is, keeping its data in the per-user folder.
  if (!req.launch_url && !req.restart && has_portable_data(platform.system()) == false &&
      in_writable_folder(platform.system()))
    return run_setup_window(platform, false);

  DataDir dir = resolve_data_dir(platform.system());
  auto channel = platform.instance_channel(instance_name(dir.root), dir.root);

  const std::string handed = instance_message({InstanceRequest::Kind::Open, req.launch_url.value_or(""),
                                               req.private_window});
  if (req.restart) {
    // Long enough for the exiting browser to let go of the channel.
    std::this_thread::sleep_for(kRestartWait);
  } else {
    for (int attempt = 1; attempt <= kBusyAttempts; ++attempt) {
      SendResult r = channel->send(handed);
      if (r == SendResult::Sent) return 0;
      if (r == SendResult::NoServer) break;
      if (attempt < kBusyAttempts) channel->wait_busy(kBusyWaitMs);
    }
  }
  // This process becomes the browser for its data folder, unless another one
  // holds it: two browsers on one folder would overwrite each other's files.
  // A browser that started at the same moment gets the address; one that
  // cannot be reached is named, and nothing here is touched.
  bool claimed = channel->claim();
  // A restart waits for the browser it replaces to let go of the folder.
  for (int i = 0; req.restart && !claimed && i < kRestartClaimTries; ++i) {
    std::this_thread::sleep_for(kRestartWait);
    claimed = channel->claim();
  }
  if (!claimed) {
    if (!req.restart && channel->send(handed) == SendResult::Sent) return 0;
    std::fprintf(stderr, "%s\n  %s\n",
                 translate("vesk est d\xC3\xA9j\xC3\xA0 ouvert sur ce dossier de donn\xC3\xA9" "es, mais ne r\xC3\xA9pond pas :").c_str(),
                 dir.root.string().c_str());
    return 1;
  }
  return run_browser(platform, dir, req.launch_url, std::move(channel), req.private_window);
}

}  // namespace vesk
