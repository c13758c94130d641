#pragma once
// libpulse, opened when vesk first connects to the sound server instead of
// being linked: loading it and the libraries it needs (sound files, codecs,
// D-Bus) took some 3 ms before the first page could be asked for, and the
// browser runs without it (it then has no sound control to offer).
#include <pulse/ext-stream-restore.h>
#include <pulse/pulseaudio.h>

namespace vesk::gtk {

// The calls vesk makes, each named without libpulse's "pa_".
#define VESK_PULSE_CALLS(X)                                                                        \
  X(context_connect) X(context_disconnect) X(context_get_server_info) X(context_get_sink_info_list) \
  X(context_get_sink_input_info_list) X(context_get_state) X(context_move_sink_input_by_name)      \
  X(context_new_with_proplist) X(context_rttime_new) X(context_set_sink_input_mute)                \
  X(context_set_sink_input_volume) X(context_set_state_callback) X(context_set_subscribe_callback) \
  X(context_subscribe) X(context_unref) X(cvolume_max) X(cvolume_set) X(ext_stream_restore_delete) \
  X(operation_cancel) X(operation_get_state) X(operation_unref) X(proplist_free) X(proplist_gets)   \
  X(proplist_new) X(proplist_sets) X(rtclock_now) X(threaded_mainloop_free)                        \
  X(threaded_mainloop_get_api) X(threaded_mainloop_lock) X(threaded_mainloop_new)                  \
  X(threaded_mainloop_signal) X(threaded_mainloop_start) X(threaded_mainloop_stop)                 \
  X(threaded_mainloop_unlock) X(threaded_mainloop_wait)

struct PulseLibrary {
#define VESK_PULSE_MEMBER(name) decltype(&::pa_##name) name = nullptr;
  VESK_PULSE_CALLS(VESK_PULSE_MEMBER)
#undef VESK_PULSE_MEMBER
};

// Opened once, on the first call (from any thread); null when libpulse is
// not installed or lacks one of the calls.
const PulseLibrary* pulse_library();

}  // namespace vesk::gtk
