#pragma once
// The event-loop proxy: any thread posts an event, the UI thread takes them
// in posting order. Cloned (as a shared pointer) into every handler and
// worker. The browser's carries UserEvents; the installer's window, with a
// loop of its own, carries its own few.
#include <deque>
#include <memory>
#include <mutex>

#include "events/user_event.h"
#include "platform/event_loop.h"

namespace vesk {

template <class Event>
class EventProxy {
 public:
  explicit EventProxy(std::shared_ptr<Waker> waker) : waker_(std::move(waker)) {}

  // Fails only once the loop has ended; the sender then stops.
  bool post(Event event) {
    {
      std::lock_guard lock(mu_);
      if (closed_) return false;
      queue_.push_back(std::move(event));
    }
    if (waker_ && !waker_->wake()) {
      close();
      return false;
    }
    return true;
  }

  std::deque<Event> take_all() {
    std::lock_guard lock(mu_);
    return std::exchange(queue_, {});
  }

  void close() {
    std::lock_guard lock(mu_);
    closed_ = true;
  }

 private:
  std::shared_ptr<Waker> waker_;
  std::mutex mu_;
  std::deque<Event> queue_;
  bool closed_ = false;
};

using Proxy = EventProxy<UserEvent>;
using ProxyPtr = std::shared_ptr<Proxy>;

}  // namespace vesk
