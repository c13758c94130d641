#pragma once
// vesk's own sound: the output device, the volume and the mute of its pages,
// carried out by the audio worker on vesk's streams only. The settings hold
// the choice; the worker reports the devices and a device the person chose
// for vesk in the desktop's own mixer.
#include "main/app/feature.h"

namespace vesk {

const Feature& audio_feature();

// Labels vesk's streams and makes the worker, which runs once the bar is
// made. Before the web context: the web processes take the label with them
// when they start.
void start_audio(AppState& s);

}  // namespace vesk
