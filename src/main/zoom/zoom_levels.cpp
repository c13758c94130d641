/*
 * Moves a zoom level along a fixed table of factors.
 */
#include "main/zoom/zoom_levels.h"

#include <iterator>

namespace vesk {

namespace {
// Must stay ascending, as both scans return their first match: 0.7 goes up to 0.75 or down to
// 0.67, and 5.0 upwards stays 5.0.
constexpr double kSteps[] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25,
                             1.5,  1.75, 2.0, 2.5,  3.0,  4.0, 5.0};
constexpr double kSame = 0.001;
}  // namespace

double next_zoom(double level, int direction) {
  if (direction > 0) {
    for (double step : kSteps)
      if (step > level + kSame) return step;
    return kSteps[std::size(kSteps) - 1];
  }
  for (auto i = std::size(kSteps); i-- > 0;)
    if (kSteps[i] < level - kSame) return kSteps[i];
  return kSteps[0];
}

}  // namespace vesk
