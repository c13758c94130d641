#pragma once
// Where each view sits in the window, in logical pixels.
#include <optional>

#include "platform/types.h"

namespace vesk {

inline constexpr double kBarHeight = 78;
inline constexpr double kSideWidth = 52;

Rect bar_rect(Size client);
Rect side_rect(Size client);
Rect content_rect(Size client, bool side_view, bool fullscreen);

// The extension popup: a drop-down under the bar, right-aligned to the
// button that opened it (anchor_x), sized by its page once it reports.
Rect popup_rect(Size client, std::optional<double> anchor_x, std::optional<Size> requested);

// The size a popup page may ask for, limited to the window.
Size clamp_popup_size(Size client, Size requested);

}  // namespace vesk
