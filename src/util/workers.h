#pragma once
// Background work. Every job of the program (key derivation, file copies,
// store and update fetches) runs through one Workers, which counts the jobs
// in flight, so that at exit the program waits for them, or, past a limit,
// ends without destroying anything a job still uses.
#include <chrono>
#include <functional>
#include <memory>

namespace vesk {

class Workers {
 public:
  Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Runs job on a thread of its own. Once closed, nothing new starts.
  void run(std::function<void()> job);
  // Refuses new jobs and waits until none runs, at most `limit`. True when
  // every job has finished.
  bool finish(std::chrono::milliseconds limit);
  // Jobs running now.
  int running() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;  // outlives this object while jobs run
};

}  // namespace vesk
