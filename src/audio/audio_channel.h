#pragma once
// The audio worker's inbox: commands from the UI thread (the only sender),
// the stop value, and the sound server's "something changed" from its own
// thread. Commands that pile up while the worker is busy collapse into the
// newest: only the last wanted state matters.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "audio/audio_command.h"

namespace vesk {

class AudioChannel {
 public:
  using Clock = std::chrono::steady_clock;

  // An empty command is the stop value. False once the worker has ended.
  bool send(std::optional<AudioCommand> command);
  // The sound server reported a change (any thread).
  void poke();
  // The worker ended: later sends fail.
  void close();

  struct Wake {
    enum class Kind { Command, Stop, Changed, Timeout } kind;
    AudioCommand command;
  };
  // The first of: the stop value, the newest command, a change (when
  // `changes` is true), the deadline.
  Wake wait_until(Clock::time_point deadline, bool changes = true);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<AudioCommand> pending_;
  bool stop_ = false;
  bool changed_ = false;
  bool closed_ = false;
};

}  // namespace vesk
