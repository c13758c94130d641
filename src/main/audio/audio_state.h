#pragma once
// The audio feature's part of AppState: the sending end of the worker's
// channel and what the worker last reported.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_channel.h"
#include "events/user_event.h"

namespace vesk {

struct AudioState {
  std::shared_ptr<AudioChannel> tx;  // null when there is no worker
  std::vector<AudioDevice> devices;  // in the server's order
  std::string default_id;            // the system's default output; "" when none
  // A sound server answers; until the worker says otherwise, one is assumed.
  bool reachable = true;
  std::shared_ptr<std::atomic<bool>> ended;  // the worker's thread is over (null until it runs)
  // The worker, made at start-up and run once the bar is made (the first
  // page is in): opening the sound library and the server's first answers
  // then no longer compete with the first page's start.
  std::function<void()> held_worker;
};

}  // namespace vesk
