#pragma once
// What tells vesk's streams from the rest of the desktop's: the name and
// icon the mixer shows, and an id drawn afresh for each run, which the web
// processes (in their own process namespace, so process ids can't tell)
// carry on every stream they open.
#include "platform/sound_server.h"

namespace vesk {

inline constexpr const char* kStreamAppName = "vesk";
inline constexpr const char* kStreamIconName = "vesk";

// 12 random hexadecimal digits.
std::string new_run_id();
StreamLabel stream_label(std::string run_id);

}  // namespace vesk
