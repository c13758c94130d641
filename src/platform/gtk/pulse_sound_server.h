#pragma once
// The sound server through libpulse, which PulseAudio and PipeWire's
// PulseAudio server both speak: sinks are the devices, sink inputs the
// streams. vesk's streams are told apart by the properties its web
// processes put on them (through libpulse's PULSE_PROP_OVERRIDE, read by
// every libpulse client when it connects).
#include <memory>

#include "platform/sound_server.h"

namespace vesk::gtk {

std::unique_ptr<SoundServer> make_pulse_sound_server();

}  // namespace vesk::gtk
