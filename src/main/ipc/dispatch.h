#pragma once
// The three message families from pages: shell commands (bar, side, panel),
// page messages (content tabs) and popup messages (the extension popup).
#include <cstdint>
#include <string_view>

#include "main/app/app_state.h"

namespace vesk {

void dispatch_command(AppState& s, std::string_view body);
void handle_page_message(AppState& s, TabId tab, std::string_view body);
void handle_popup_message(AppState& s, std::uint64_t popup, std::string_view body);

}  // namespace vesk
