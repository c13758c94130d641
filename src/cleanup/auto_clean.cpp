/*
 * Keeps one optional deadline: arming fills it, a tick that reaches it empties it, and the event
 * loop reads it to know when to wake.
 */
#include "cleanup/auto_clean.h"

#include "cleanup/origins.h"

namespace vesk {

bool arm_auto_clean(AutoClean& state, TimePoint now, std::chrono::seconds delay, bool autoclean,
                    bool quitting) {
  // Armed at 100 s with a 20 s delay, it stays at 120 even if an event at 105 asks for 8.
  if (!autoclean || quitting || state.clean_at) return false;
  state.clean_at = now + delay;
  return true;
}

bool leaves_site(std::string_view from_url, std::string_view to_url) {
  const std::string from = site_of_address(from_url);
  return !from.empty() && from != site_of_address(to_url);
}

bool auto_clean_due(AutoClean& state, TimePoint now, bool autoclean) {
  if (!state.clean_at || now < *state.clean_at) return false;
  state.clean_at.reset();
  return autoclean;
}

void cancel_auto_clean(AutoClean& state) { state.clean_at.reset(); }

std::optional<TimePoint> auto_clean_wakeup(const AutoClean& state) { return state.clean_at; }

}  // namespace vesk
