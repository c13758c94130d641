#pragma once
// Capture exclusion ("Anti-stream"): hiding the window from screen capture,
// sharing and streaming, where the system allows it. The switch shows the
// state that holds, never only the one asked for.
#include "main/app/feature.h"

namespace vesk {

const Feature& capture_feature();

}  // namespace vesk
