#pragma once
// An extension's popup under the bar, and its options page in a tab.
#include <optional>
#include <string>

#include "main/app/app_state.h"

namespace vesk {

inline constexpr Millis kPopupReopenGuard{400};

// Opens the popup of the extension (right-aligned to anchor_x when given),
// or closes it when it is the one open.
void toggle_popup(AppState& s, const std::string& id, std::optional<double> anchor_x);
void open_options_page(AppState& s, const std::string& id);

}  // namespace vesk
