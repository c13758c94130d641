#include "extensions/page_action_rules.h"

#include <string>
#include <vector>

#include "extensions/match_pattern.h"

namespace vesk {

namespace {

std::vector<std::string> patterns(const Json& page_action, const char* key) {
  std::vector<std::string> out;
  if (page_action.contains(key) && page_action[key].is_array())
    for (const Json& p : page_action[key])
      if (p.is_string()) out.push_back(p.get<std::string>());
  return out;
}

}  // namespace

bool uses_page_action(const Json& manifest) {
  return manifest.is_object() && manifest.value("manifest_version", 2) < 3 && !manifest.contains("browser_action") &&
         manifest.contains("page_action") && manifest["page_action"].is_object();
}

bool page_action_shown(const Json& manifest, const Json& said, std::string_view url) {
  if (said.is_boolean()) return said.get<bool>();
  const Json& pa = manifest.is_object() && manifest.contains("page_action") ? manifest["page_action"] : Json();
  if (!pa.is_object() || !pa.contains("show_matches")) return true;
  return rules_match(UrlRules{.matches = patterns(pa, "show_matches"), .exclude_matches = patterns(pa, "hide_matches")},
                     url);
}

}  // namespace vesk
