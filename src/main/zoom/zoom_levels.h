#pragma once
// The zoom steps of the page zoom keys.

namespace vesk {

// The next step up (direction > 0) or down from `level`; a level between
// steps goes to the nearest step that way. Stays within 25 % and 500 %.
double next_zoom(double level, int direction);

}  // namespace vesk
