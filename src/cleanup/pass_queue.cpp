/*
 * Holds back a new pass until pass_finished hands over the waiting one.
 */
#include "cleanup/pass_queue.h"

namespace vesk {

std::optional<PassRequest> request_pass(PassQueue& queue, PassRequest request) {
  if (!queue.running) {
    queue.running = request;
    return request;
  }
  queue.waiting = queue.waiting ? merge(std::move(*queue.waiting), request) : std::move(request);
  return std::nullopt;
}

std::optional<PassRequest> pass_finished(PassQueue& queue) {
  queue.running = std::move(queue.waiting);
  // A moved-from optional still holds a value; without this reset, a leftover request would run
  // next.
  queue.waiting.reset();
  return queue.running;
}

}  // namespace vesk
