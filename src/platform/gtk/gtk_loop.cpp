// The UI thread's event loop on GLib: a mutex-guarded queue drained from an
// idle source, and one re-armed timeout for the core's timer pass.
#include <glib.h>

#include <algorithm>

#include "platform/gtk/gtk_loop.h"

namespace vesk::gtk {

void LoopQueue::push(LoopEvent e) {
  std::lock_guard lock(mu_);
  pending_.push_back(e);
  if (!scheduled_) {
    scheduled_ = true;
    // The queue outlives the loop (shared with the wakers): keep it alive
    // until the idle source has run.
    auto* keep = new std::shared_ptr<LoopQueue>(shared_from_this());
    g_idle_add_full(G_PRIORITY_DEFAULT, drain, keep, [](gpointer p) {
      delete static_cast<std::shared_ptr<LoopQueue>*>(p);
    });
  }
}

gboolean LoopQueue::drain(gpointer data) {
  auto& self = **static_cast<std::shared_ptr<LoopQueue>*>(data);
  std::deque<LoopEvent> events;
  {
    std::lock_guard lock(self.mu_);
    events.swap(self.pending_);
    self.scheduled_ = false;
  }
  for (LoopEvent e : events)
    if (self.handler_) self.handler_(e);
  return G_SOURCE_REMOVE;
}

namespace {
class QueueWaker final : public Waker {
 public:
  explicit QueueWaker(std::shared_ptr<LoopQueue> q) : q_(std::move(q)) {}
  bool wake() override {
    if (q_->ended) return false;
    q_->push(LoopEvent::Wake);
    return true;
  }

 private:
  std::shared_ptr<LoopQueue> q_;
};
}  // namespace

GtkLoop::GtkLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}
GtkLoop::~GtkLoop() { g_main_loop_unref(loop_); }

std::shared_ptr<Waker> GtkLoop::waker() { return std::make_shared<QueueWaker>(queue); }

void GtkLoop::set_wakeup(TimePoint at) {
  if (timer_) g_source_remove(timer_);
  auto ms = std::chrono::duration_cast<Millis>(at - Clock::now()).count();
  ms = std::clamp<long long>(ms, 0, 60000);
  timer_ = g_timeout_add(static_cast<guint>(ms), [](gpointer self) -> gboolean {
    auto* loop = static_cast<GtkLoop*>(self);
    loop->timer_ = 0;
    loop->queue->push(LoopEvent::Timer);
    return G_SOURCE_REMOVE;
  }, this);
}

int GtkLoop::run(std::function<void(LoopEvent)> handler) {
  queue->set_handler(std::move(handler));
  g_main_loop_run(loop_);
  return code_;
}

void GtkLoop::exit(int code) {
  code_ = code;
  queue->ended = true;
  g_main_loop_quit(loop_);
}

}  // namespace vesk::gtk
