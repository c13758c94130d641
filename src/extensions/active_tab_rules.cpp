/*
 * Records which origin an extension may reach in a tab, with one entry per extension and tab;
 * granting and checking both reduce an address to its origin through active_tab_origin, so path
 * and query play no part.
 */
#include "extensions/active_tab_rules.h"

#include <iterator>

#include "extensions/tab_rules.h"
#include "util/url/url.h"

namespace vesk {

std::optional<std::string> active_tab_origin(std::string_view url) {
  auto parsed = parse_url(url);
  if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https") || !parsed->host || parsed->host->empty())
    return std::nullopt;
  return parsed->origin();
}

bool ActiveTabGrants::grant(const std::string& id, const Json& manifest, unsigned tab, std::string_view url) {
  if (!has_permission(manifest, "activeTab")) return false;
  auto origin = active_tab_origin(url);
  if (!origin) return false;
  // A later grant for the same pair replaces the origin, while a refused one has already returned
  // and leaves the old entry alone.
  grants_[{id, tab}] = *origin;
  return true;
}

void ActiveTabGrants::navigated(unsigned tab, std::string_view url) {
  // For a page no grant can cover this is nothing, which differs from any stored string, so the
  // tab loses all its grants.
  auto origin = active_tab_origin(url);
  // Kept only while the tab stays on the granted origin.
  std::erase_if(grants_, [&](const auto& g) { return g.first.second == tab && g.second != origin; });
}

void ActiveTabGrants::closed(unsigned tab) {
  std::erase_if(grants_, [&](const auto& g) { return g.first.second == tab; });
}

void ActiveTabGrants::forget(const std::string& id) {
  std::erase_if(grants_, [&](const auto& g) { return g.first.first == id; });
}

bool ActiveTabGrants::holds(const std::string& id, unsigned tab, std::string_view url) const {
  auto it = grants_.find({id, tab});
  auto origin = active_tab_origin(url);
  return it != grants_.end() && origin && it->second == *origin;
}

}  // namespace vesk
