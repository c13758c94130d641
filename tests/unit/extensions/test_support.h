#pragma once
// Shared pieces of the extension tests: a temporary folder, file helpers and
// a proxy whose events a test can wait for.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "events/proxy.h"
#include "util/workers.h"

namespace vesk::test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("vesk-ext-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline void put_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string get_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names directly inside a folder, sorted.
inline std::vector<std::string> entries_of(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A proxy whose posts a test can wait for, as the UI thread would take them.
class EventSink {
 public:
  EventSink() : waker_(std::make_shared<CvWaker>()), proxy_(std::make_shared<Proxy>(waker_)) {}
  // The test's servers and folders outlive every job it started.
  ~EventSink() { workers.finish(std::chrono::seconds(60)); }
  ProxyPtr proxy() const { return proxy_; }
  Workers workers;

  // Waits until `count` events have arrived in total (or a generous safety
  // limit passes, so a broken worker fails the test instead of hanging it).
  std::vector<UserEvent> wait_for(std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::unique_lock lock(waker_->mu);
    while (true) {
      for (auto& e : proxy_->take_all()) got_.push_back(std::move(e));
      if (got_.size() >= count) break;
      if (waker_->cv.wait_until(lock, deadline) == std::cv_status::timeout) {
        for (auto& e : proxy_->take_all()) got_.push_back(std::move(e));
        break;
      }
    }
    return got_;
  }

 private:
  struct CvWaker : Waker {
    std::mutex mu;
    std::condition_variable cv;
    bool wake() override {
      std::lock_guard lock(mu);
      cv.notify_all();
      return true;
    }
  };
  std::shared_ptr<CvWaker> waker_;
  ProxyPtr proxy_;
  std::vector<UserEvent> got_;
};

}  // namespace vesk::test
