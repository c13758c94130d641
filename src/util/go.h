#pragma once
// What the "go" command does with the text of the address field, as a pure
// decision the command handler carries out.
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

struct GoAction {
  enum class Kind {
    OpenPanel,        // target: the panel page name
    LoadInActiveTab,  // target: the address; focus goes to the tab's content
    OpenInNewTab,     // target: the address (the panel tab stays open)
    Nothing,          // no active tab
  };
  Kind kind = Kind::Nothing;
  std::string target;
};

// panel_page: what panel_page_for(text) gave (a settings address such as
// "vesk://coffre" names a panel page). engine_id: Settings.engine.
GoAction decide_go(std::string_view text, std::string_view engine_id,
                   const std::optional<std::string>& panel_page, bool has_active_tab,
                   bool active_tab_is_panel);

}  // namespace vesk
