#pragma once
// Everything the core needs from the operating system and the web engine.
// The vesk executable wires the GTK backend; the unit tests wire the fake.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/event_loop.h"
#include "platform/instance_channel.h"
#include "platform/secret_store.h"
#include "platform/sound_server.h"
#include "platform/system.h"
#include "platform/web_view.h"
#include "platform/window.h"
#include "util/result.h"

namespace vesk {

class Platform {
 public:
  virtual ~Platform() = default;
  virtual EventLoop& loop() = 0;
  virtual System& system() = 0;
  virtual Result<std::unique_ptr<Window>> create_window(const WindowSpec& options) = 0;
  // One context for all views: the persistent profile in web_dir, the
  // program's own scheme answered by serve, and one shared private session.
  virtual Result<std::unique_ptr<WebContext>> create_web_context(
      const std::filesystem::path& web_dir, SchemeHandler serve) = 0;
  // The user's key store (the vault's binding); null when there is none.
  virtual SecretStore* secret_store() = 0;
  // The desktop's sound server, handed to the audio worker; null when the
  // system offers none.
  virtual std::unique_ptr<SoundServer> sound_server() = 0;
  // The instance channel for a name derived from the data folder.
  // The channel of the browser for data_dir. Claiming it also locks the
  // data folder itself, for as long as the process lives.
  virtual std::unique_ptr<InstanceChannel> instance_channel(const std::string& name,
                                                            const std::filesystem::path& data_dir) = 0;
};

}  // namespace vesk
