#pragma once
// The UI thread's event loop, as the core needs it.
#include <functional>
#include <memory>

#include "platform/types.h"

namespace vesk {

// Wakes the loop from any thread. Fails once the loop has ended, so that
// workers and the instance server know to stop.
class Waker {
 public:
  virtual ~Waker() = default;
  virtual bool wake() = 0;
};

// What the loop reports to the core. Every report is followed by the core's
// timer pass; `Wake` and `Timer` do nothing else.
enum class LoopEvent {
  Wake,            // a UserEvent may be waiting in the proxy's queue
  Timer,           // the wake-up time set with set_wakeup has come
  Resized,
  CloseRequested,
  FocusGained,
  FocusLost,       // the window is no longer the one the person works in
  ScaleChanged,
  MinimisedChanged,
};

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  virtual std::shared_ptr<Waker> waker() = 0;
  virtual TimePoint now() const = 0;
  // One timer: the next call replaces the previous wake-up time.
  virtual void set_wakeup(TimePoint at) = 0;
  // Runs until exit(); returns the exit code.
  virtual int run(std::function<void(LoopEvent)> handler) = 0;
  virtual void exit(int code) = 0;
};

}  // namespace vesk
