#pragma once
// The sound server through libpulse, which PulseAudio and PipeWire's
// PulseAudio server both speak: sinks are the devices, sink inputs the
// streams. vesk's streams are told apart by the properties its web
// processes put on them (through libpulse's PULSE_PROP_OVERRIDE, read by
// every libpulse client when it connects).
#include <functional>
#include <memory>
#include <string>

#include "platform/sound_server.h"

namespace vesk::gtk {

// set_env(name, value) sets a variable for the web processes only: a game
// or program vesk starts must not pass for vesk in the mixer.
using SetWebProcessEnv = std::function<void(const std::string& name, const std::string& value)>;
std::unique_ptr<SoundServer> make_pulse_sound_server(SetWebProcessEnv set_env);

}  // namespace vesk::gtk
