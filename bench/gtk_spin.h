#pragma once
// Runs the GLib loop of a benchmark in the real engine until done() or the
// time-out; true when done.
#include <glib.h>

#include <functional>

#include "platform/types.h"

namespace vesk {

inline bool spin_until(const std::function<bool()>& done, int timeout_ms = 20000) {
  auto end = Clock::now() + Millis(timeout_ms);
  while (!done() && Clock::now() < end) g_main_context_iteration(nullptr, TRUE);
  return done();
}

}  // namespace vesk
