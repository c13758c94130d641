#pragma once
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vesk {

inline constexpr int kBusyAttempts = 4;
inline constexpr int kBusyWaitMs = 1500;
inline constexpr Millis kRestartWait{700};

// The process entry once the backend exists: reads the arguments (without
// the program path), hands the address to a running browser or starts one.
int vesk_main(Platform& platform, const std::vector<std::string>& args);

}  // namespace vesk
