#pragma once
// The desktop's sound server, as the audio worker sees it: the output
// devices, the default one, and the playing streams with the label that
// tells vesk's own from everyone else's. It offers no way to change a
// desktop-wide default: vesk only ever acts on its own streams.
//
// label_web_processes runs once on the UI thread, before the first web
// process starts; every other call comes from the audio worker's thread and
// returns within a few seconds even when the server hangs.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

// What vesk's web processes put on every stream they open: the name and icon
// the desktop's mixer shows, and the id of this run of the program.
struct StreamLabel {
  std::string app_name;
  std::string icon_name;
  std::string run_id;
};

struct SoundDevice {
  std::string id;    // stable for the device while it is plugged in
  std::string name;  // as the desktop names it; "" when it has none
};

struct SoundStream {
  std::uint32_t index = 0;  // the server's handle, valid for this connection
  std::string device;       // id of the device it plays on
  std::string run_id;       // the run id it carries; "" when none
  unsigned volume = 100;    // in percent of its normal level, as the mixer shows it
  bool mute = false;
};

struct SoundState {
  std::vector<SoundDevice> devices;
  std::string default_id;  // "" when there is none
  std::vector<SoundStream> streams;
};

class SoundServer {
 public:
  virtual ~SoundServer() = default;
  virtual void label_web_processes(const StreamLabel& label) = 0;
  // Connects, when not connected. `changed` is called from any thread
  // whenever the server says something changed; false when no server answers.
  virtual bool connect(std::function<void()> changed) = 0;
  // None when the connection is lost (the server went away or hangs).
  virtual std::optional<SoundState> read() = 0;
  virtual bool move(std::uint32_t stream, const std::string& device) = 0;
  // volume in percent of the stream's normal level, 0 to 100.
  virtual bool set_volume(std::uint32_t stream, unsigned volume) = 0;
  virtual bool set_mute(std::uint32_t stream, bool mute) = 0;
  // Forgets what the server remembers of where vesk's streams go, so that
  // no routing vesk made outlives it.
  virtual void release_routing() = 0;
  virtual void disconnect() = 0;
};

}  // namespace vesk
