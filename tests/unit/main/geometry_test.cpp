/*
 * Checks the pure layout functions that split the window's client area between the bar, the side
 * column, the page and the popup, with fixed sizes in and exact rectangles out.
 */
#include <gtest/gtest.h>

#include "main/app/geometry.h"

namespace vesk {
namespace {

// The bar takes the top 78 and the column the left 52, so the narrow window leaves 640 - 52 = 588
// by 420 - 78 = 342 for the page.
TEST(Geometry, PlacesTheViews) {
  const Size normal{1280, 820}, narrow{640, 420}, tiny{0, 10};
  EXPECT_EQ(bar_rect(narrow), (Rect{0, 0, 640, 78}));
  EXPECT_EQ(side_rect(narrow), (Rect{0, 78, 52, 342}));
  EXPECT_EQ(content_rect(narrow, true, false), (Rect{52, 78, 588, 342}));
  EXPECT_EQ(content_rect(normal, false, false), (Rect{0, 78, 1280, 742}));
  EXPECT_EQ(content_rect(normal, true, true), (Rect{0, 0, 1280, 820}));
  // Every width and height stays at least 1.
  EXPECT_EQ(bar_rect(tiny), (Rect{0, 0, 1, 78}));
  EXPECT_EQ(content_rect(tiny, true, false), (Rect{52, 78, 1, 1}));
}

// The popup's right edge sits at the anchor: 1000 - 300 = 700. With no anchor, or one too far
// right, it stops 8 short of the window: 1272 - 380 = 892. Height is cut the same way: 420 - 78 -
// 8 = 334.
TEST(Geometry, PlacesThePopupUnderItsButton) {
  const Size c{1280, 820};
  struct Case { Size client; std::optional<double> anchor; std::optional<Size> req; Rect want; };
  const Case cases[] = {
      {c, std::nullopt, std::nullopt, {932, 78, 340, 1}},          // not sized yet
      {c, 1000, Size{300, 200}, {700, 78, 300, 200}},
      {c, std::nullopt, Size{2000, 10}, {472, 78, 800, 32}},        // clamped
      {c, 20, Size{300, 200}, {8, 78, 300, 200}},                    // never left of 8
      {Size{640, 420}, std::nullopt, Size{2000, 2000}, {8, 78, 624, 334}},
      {c, 5000, Size{380, 520}, {892, 78, 380, 520}},                // anchor beyond the edge
  };
  for (const auto& k : cases) EXPECT_EQ(popup_rect(k.client, k.anchor, k.req), k.want);
}

}  // namespace
}  // namespace vesk
