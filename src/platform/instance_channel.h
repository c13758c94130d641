#pragma once
// The channel that keeps one browser per data folder: a second process hands
// its address to the first and exits.
#include <functional>
#include <string>
#include <string_view>

namespace vesk {

enum class SendResult { Sent, Busy, NoServer };

class InstanceChannel {
 public:
  virtual ~InstanceChannel() = default;
  // One attempt at handing the bytes to a running instance.
  virtual SendResult send(std::string_view bytes) = 0;
  // Waits up to timeout_ms for a busy server to accept again.
  virtual void wait_busy(int timeout_ms) = 0;
  // Claims the name and locks the data folder for this process (both held
  // until it ends); false when another browser holds either.
  virtual bool claim() = 0;
  // Serves on a thread of its own: each client's whole text is handed to
  // deliver; when deliver returns false (the loop has ended) the thread ends.
  virtual void serve(std::function<bool(std::string)> deliver) = 0;
};

}  // namespace vesk
