#pragma once
// The audio worker: it keeps vesk's streams on the wanted device, at the
// wanted volume and mute, and tells the UI thread about the devices. It acts
// on vesk's own streams only (those carrying this run's id) and never on a
// desktop-wide default.
//
// One pass: connect when needed; read the server; report the devices when
// they changed; adopt a device the person chose for vesk's streams in the
// desktop's own mixer; route vesk's streams (a failed move is retried a few
// times, then left until the person picks again); apply volume and mute
// once per stream and setting. A chosen device that is gone is not
// followed into silence: the streams play on the default until it returns.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "audio/audio_channel.h"
#include "audio/audio_command.h"
#include "events/user_event.h"
#include "platform/sound_server.h"

namespace vesk {

// Moves of one stream to one target, at most this many, until the person
// picks a device again.
inline constexpr int kMaxRouteTries = 3;

class AudioWorker {
 public:
  using Post = std::function<bool(UserEvent)>;
  AudioWorker(SoundServer& server, std::string run_id, AudioCommand initial, Post post,
              std::function<void()> on_change);

  // True when the server answered.
  bool pass();
  // A new wanted state from the UI thread.
  void command(const AudioCommand& c);
  // At the end of the run: what the server remembers of vesk's routing goes.
  void finish();

  const AudioCommand& wanted() const { return wanted_; }

 private:
  struct Tries {
    std::string target;
    int count = 0;
  };
  void lost();
  void report(const AudioDevices& now);
  void adopt(const SoundState& st, const std::vector<SoundStream>& ours);
  void route(const SoundState& st, const std::vector<SoundStream>& ours);
  void apply_volume(const std::vector<SoundStream>& ours);

  SoundServer& server_;
  std::string run_id_;
  AudioCommand wanted_;
  Post post_;
  std::function<void()> on_change_;
  bool connected_ = false;
  // stream → the device it was last seen on, as vesk left it or as the
  // server put it for a reason of its own (a device gone, the default moved).
  std::map<std::uint32_t, std::string> routed_;
  std::map<std::uint32_t, Tries> tries_;
  // Streams that have the current volume and mute.
  std::set<std::uint32_t> volume_done_;
  std::optional<AudioDevices> last_report_;
};

struct AudioTimings {
  // Between passes while the server answers (its change reports start a
  // pass at once; this is the safety net).
  std::chrono::milliseconds idle{5000};
  // Reconnection: the first wait, doubled up to the last.
  std::chrono::milliseconds reconnect_first{500};
  std::chrono::milliseconds reconnect_max{8000};
  // A change report waits this long for the others that come with it.
  std::chrono::milliseconds settle{60};
};

// The worker's thread, until the stop value.
void run_audio_worker(SoundServer& server, AudioChannel& channel, const std::string& run_id,
                      const AudioCommand& initial, const AudioWorker::Post& post,
                      const AudioTimings& timings = {});

}  // namespace vesk
