#pragma once
// The program's own origin and the settings addresses typed by the user.
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

inline constexpr std::string_view kInternalOrigin = "http://vesk.localhost/";
inline constexpr std::string_view kStartUrl = "http://vesk.localhost/start";
inline constexpr std::string_view kPanelUrl = "http://vesk.localhost/reglages";

// True for the program's own pages, an empty address and about:blank.
bool is_internal_url(std::string_view url);

// The panel page named by a settings address ("vesk://coffre", …), or none.
std::optional<std::string> panel_page_for(std::string_view text);

}  // namespace vesk
