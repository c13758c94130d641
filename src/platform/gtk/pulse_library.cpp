/*
 * Looks up the header's list of libpulse calls by name, once, and hands out the table of pointers
 * only if the library reports that it is complete.
 */
#include "platform/gtk/pulse_library.h"

#include <optional>

#include "util/late_library.h"

namespace vesk::gtk {

namespace {

std::optional<PulseLibrary> open_pulse() {
  LateLibrary lib("libpulse.so.0");
  PulseLibrary calls;
#define VESK_PULSE_FIND(name) lib.find("pa_" #name, calls.name);
  VESK_PULSE_CALLS(VESK_PULSE_FIND)
#undef VESK_PULSE_FIND
  if (!lib.complete()) return std::nullopt;
  return calls;
}

}  // namespace

const PulseLibrary* pulse_library() {
  static const std::optional<PulseLibrary> library = open_pulse();
  return library ? &*library : nullptr;
}

}  // namespace vesk::gtk
