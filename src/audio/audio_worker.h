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
// once per stream and setting (and again when the engine puts back its own
// level in the first moments after). A chosen device that is gone is not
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

// The engine sets a stream's level itself as its media element starts or
// echoes a change back, which can undo vesk's setting a moment after it was
// applied. For this long after vesk set a stream, a level other than the
// setting is the engine's and is set again (at most kMaxVolumeRepeats
// times); later, it is the person's, in the desktop's mixer, and holds.
inline constexpr std::chrono::milliseconds kVolumeHold{5000};
inline constexpr int kMaxVolumeRepeats = 5;

class AudioWorker {
 public:
  using Post = std::function<bool(UserEvent)>;
  using Clock = std::chrono::steady_clock;
  AudioWorker(SoundServer& server, std::string run_id, AudioCommand initial, Post post,
              std::function<void()> on_change, std::function<Clock::time_point()> now = Clock::now);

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
  struct VolumeSet {
    Clock::time_point at;  // when vesk last set it
    int repeats = 0;       // how often it was set again since the setting came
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
  std::function<Clock::time_point()> now_;
  bool connected_ = false;
  // stream → the device it was last seen on, as vesk left it or as the
  // server put it for a reason of its own (a device gone, the default moved).
  std::map<std::uint32_t, std::string> routed_;
  std::map<std::uint32_t, Tries> tries_;
  // Streams that were given the current volume and mute.
  std::map<std::uint32_t, VolumeSet> volume_done_;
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
