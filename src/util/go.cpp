/*
 * Chooses the action for the entered text: a panel page wins even without an active tab, and only
 * then does a missing tab end the matter with Nothing.
 */
#include "util/go.h"

#include "util/address.h"

namespace vesk {

GoAction decide_go(std::string_view text, std::string_view engine_id,
                   const std::optional<std::string>& panel_page, bool has_active_tab,
                   bool active_tab_is_panel) {
  if (panel_page) return {GoAction::Kind::OpenPanel, *panel_page};
  if (!has_active_tab) return {};
  std::string address = address_for(text, engine_by_id(engine_id).search_prefix);
  if (active_tab_is_panel) return {GoAction::Kind::OpenInNewTab, std::move(address)};
  return {GoAction::Kind::LoadInActiveTab, std::move(address)};
}

}  // namespace vesk
