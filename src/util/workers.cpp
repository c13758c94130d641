#include "util/workers.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vesk {

struct Workers::Shared {
  mutable std::mutex mu;
  std::condition_variable idle;
  int running = 0;
  bool closed = false;
};

Workers::Workers() : shared_(std::make_shared<Shared>()) {}

void Workers::run(std::function<void()> job) {
  {
    std::lock_guard l(shared_->mu);
    if (shared_->closed) return;
    ++shared_->running;
  }
  // Detached, but counted: finish() is what waits for it.
  std::thread([shared = shared_, job = std::move(job)]() mutable {
    job();
    job = nullptr;  // what the job held goes before it counts as finished
    std::lock_guard l(shared->mu);
    if (--shared->running == 0) shared->idle.notify_all();
  }).detach();
}

bool Workers::finish(std::chrono::milliseconds limit) {
  std::unique_lock l(shared_->mu);
  shared_->closed = true;
  return shared_->idle.wait_for(l, limit, [&] { return shared_->running == 0; });
}

int Workers::running() const {
  std::lock_guard l(shared_->mu);
  return shared_->running;
}

}  // namespace vesk
