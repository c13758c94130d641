#pragma once
// What each kind of view may navigate to.
#include <string_view>

namespace vesk {

// Shell views show only the program's own pages: an http(s) address is
// allowed only on localhost or a *.localhost host.
bool shell_allows_navigation(std::string_view url);

enum class PanelNavigation { Allow, OpenInNewTab, Cancel };
// The settings panel stays on its own address; web links open in a new tab.
PanelNavigation panel_navigation(std::string_view url);

}  // namespace vesk
