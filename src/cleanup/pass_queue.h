#pragma once
// One cleanup pass at a time. The engine clears asynchronously; a pass asked
// for while another runs waits, merged with any other waiting request, and
// starts when the running one completes. Two passes never run at once, so
// two plans never take the same origins.
#include <optional>

#include "cleanup/cleanup_plan.h"

namespace vesk {

struct PassQueue {
  std::optional<PassRequest> running;
  std::optional<PassRequest> waiting;
};

// The request to start now, when no pass runs; otherwise none, and the
// request waits (merged into the one already waiting).
std::optional<PassRequest> request_pass(PassQueue& queue, PassRequest request);

// The running pass completed (or was given up): the waiting request, if any,
// becomes the running one and is returned to start.
std::optional<PassRequest> pass_finished(PassQueue& queue);

}  // namespace vesk
