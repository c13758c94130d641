/*
 * Computes each view's rectangle from the client size, keeping widths and heights at 1 or more
 * however small the window gets.
 */
#include "main/app/geometry.h"

#include <algorithm>

namespace vesk {

namespace {
double at_least_1(double v) { return std::max(v, 1.0); }
}  // namespace

Rect bar_rect(Size c) { return {0, 0, at_least_1(c.w), kBarHeight}; }

Rect side_rect(Size c) { return {0, kBarHeight, kSideWidth, at_least_1(c.h - kBarHeight)}; }

Rect content_rect(Size c, bool side_view, bool fullscreen) {
  if (fullscreen) return {0, 0, at_least_1(c.w), at_least_1(c.h)};
  double x = side_view ? kSideWidth : 0;
  return {x, kBarHeight, at_least_1(c.w - x), at_least_1(c.h - kBarHeight)};
}

Size clamp_popup_size(Size c, Size r) {
  // In a 500 by 400 window, a request for 900 by 700 is first clamped to 800 by 600, then cut to
  // 484 by 314.
  double w = std::min(std::clamp(r.w, 80.0, 800.0), c.w - 16);
  double h = std::max(std::min(std::clamp(r.h, 32.0, 600.0), c.h - kBarHeight - 8), 1.0);
  return {at_least_1(w), h};
}

Rect popup_rect(Size c, std::optional<double> anchor_x, std::optional<Size> requested) {
  Size s = requested ? clamp_popup_size(c, *requested) : Size{at_least_1(std::min(c.w - 16, 340.0)), 1};
  double right = c.w - 8;
  if (anchor_x && *anchor_x < right) right = *anchor_x;
  // A popup too wide for its anchor keeps a left margin of 8 and extends past the anchor instead.
  double x = std::max(right - s.w, 8.0);
  return {x, kBarHeight, s.w, s.h};
}

}  // namespace vesk
