#include "main/startup/entry.h"

#include <cstdio>
#include <thread>

#include "main/startup/command_line.h"
#include "main/startup/data_dir.h"
#include "main/startup/instance_name.h"
#include "main/startup/run_browser.h"
#include "util/address.h"

namespace vesk {

int vesk_main(Platform& platform, const std::vector<std::string>& args) {
  LaunchRequest req = read_command_line(args, engine_by_id("ddg").search_prefix);

  // The installer and uninstaller windows are not part of this build yet:
  // say so plainly instead of starting a browser nobody asked for.
  if (req.uninstall) {
    std::fprintf(stderr, "vesk : la d\xC3\xA9sinstallation n'est pas encore disponible ici.\n");
    return 2;
  }

  DataDir dir = resolve_data_dir(platform.system());
  auto channel = platform.instance_channel(instance_name(dir.root));

  if (req.restart) {
    // Long enough for the exiting browser to let go of the channel.
    std::this_thread::sleep_for(kRestartWait);
  } else {
    for (int attempt = 1; attempt <= kBusyAttempts; ++attempt) {
      SendResult r = channel->send(req.launch_url.value_or(""));
      if (r == SendResult::Sent) return 0;
      if (r == SendResult::NoServer) break;
      if (attempt < kBusyAttempts) channel->wait_busy(kBusyWaitMs);
    }
  }
  // This process is the browser for its data folder. When another one holds
  // the channel (a race at start-up), run without serving it.
  if (!channel->claim()) channel.reset();
  return run_browser(platform, dir, req.launch_url, std::move(channel));
}

}  // namespace vesk
