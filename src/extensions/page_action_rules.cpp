/*
 * Tells whether an extension's button is a page action and whether it shows for an address, giving
 * a script's explicit choice priority over the manifest's patterns.
 */
#include "extensions/page_action_rules.h"

#include <string>
#include <vector>

#include "extensions/api_permissions.h"
#include "extensions/match_pattern.h"

namespace vesk {

bool uses_page_action(const Json& manifest) {
  // A missing "manifest_version" counts as 2.
  return manifest.is_object() && manifest.value("manifest_version", 2) < 3 && !manifest.contains("browser_action") &&
         manifest.contains("page_action") && manifest["page_action"].is_object();
}

bool page_action_shown(const Json& manifest, const Json& said, std::string_view url) {
  if (said.is_boolean()) return said.get<bool>();
  // The conditional yields a temporary, which the const reference keeps alive until the function
  // returns.
  const Json& pa = manifest.is_object() && manifest.contains("page_action") ? manifest["page_action"] : Json();
  // A missing `show_matches` shows the action everywhere; one that is present but empty shows it
  // nowhere, since rules_match needs a match.
  if (!pa.is_object() || !pa.contains("show_matches")) return true;
  return rules_match(
      UrlRules{.matches = manifest_list(pa, "show_matches"), .exclude_matches = manifest_list(pa, "hide_matches")}, url);
}

}  // namespace vesk
