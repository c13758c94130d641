#pragma once
// The three message families from pages: shell commands (bar, side, panel),
// page messages (content tabs) and popup messages (the extension popup).
#include <cstdint>
#include <string>
#include <string_view>

#include "main/app/app_state.h"
#include "util/json.h"

namespace vesk {

// Runs one shell command. The body of a vault command (master and site
// passwords) is wiped once handled, with every text parsed out of it.
void dispatch_command(AppState& s, std::string& body);
// Zeroes every text of a parsed message, in place.
void wipe_json_texts(Json& j);
void handle_page_message(AppState& s, TabId tab, std::string_view body);
void handle_popup_message(AppState& s, std::uint64_t popup, std::string_view body);

}  // namespace vesk
