#pragma once
// The event loop on GLib's main loop. Every callback from GTK only queues a
// LoopEvent: state changes happen in the core, in order, outside GTK's own
// callbacks.
#include <glib.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/event_loop.h"

namespace vesk::gtk {

// Queue of loop events, filled from any thread, drained by an idle source.
class LoopQueue : public std::enable_shared_from_this<LoopQueue> {
 public:
  void push(LoopEvent e);
  void set_handler(std::function<void(LoopEvent)> h) { handler_ = std::move(h); }
  std::atomic<bool> ended{false};

 private:
  static gboolean drain(gpointer self);
  std::mutex mu_;
  std::deque<LoopEvent> pending_;
  bool scheduled_ = false;
  std::function<void(LoopEvent)> handler_;
};

class GtkLoop final : public EventLoop {
 public:
  GtkLoop();
  ~GtkLoop() override;
  std::shared_ptr<Waker> waker() override;
  TimePoint now() const override { return Clock::now(); }
  void set_wakeup(TimePoint at) override;
  int run(std::function<void(LoopEvent)> handler) override;
  void exit(int code) override;

  std::shared_ptr<LoopQueue> queue = std::make_shared<LoopQueue>();

 private:
  GMainLoop* loop_;
  guint timer_ = 0;
  int code_ = 0;
};

}  // namespace vesk::gtk
