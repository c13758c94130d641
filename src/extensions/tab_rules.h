#pragma once
// What an extension may know of and do with the browser's tabs: which
// fields of a tab it sees, which sites it may script, which addresses it may
// open, and which tabs a tabs.query filter picks.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace vesk {

// The host patterns the manifest asks for: "host_permissions" and the
// patterns among "permissions" (Manifest V2 keeps them there).
std::vector<std::string> host_permission_patterns(const Json& manifest);

// A named permission of "permissions" ("tabs", "scripting", ...).
bool has_permission(const Json& manifest, std::string_view name);

// Whether the extension may read and script the page at `url`: one of its
// host patterns matches it and, when the person limited it to some sites
// (site keys), the page's site is one of them.
bool may_reach_url(const Json& manifest, const std::optional<std::vector<std::string>>& sites,
                   std::string_view url);

// Whether the sites the person limited the extension to (when they did)
// take in the page at `url`: where its menu items show and its gestures
// count, whatever its host permissions.
bool kept_to_url(const std::optional<std::vector<std::string>>& sites, std::string_view url);

// Whether a tab's address and title are shown to the extension: with the
// "tabs" permission, or when it may reach that page.
bool may_see_tab_details(const Json& manifest, const std::optional<std::vector<std::string>>& sites,
                         std::string_view url);

// The address an extension may open or send a tab to, made absolute
// against its own pages: http, https and its own pages only (never
// another extension's, a file, javascript: or the browser's own pages).
std::optional<std::string> extension_may_open(std::string_view url, std::string_view extension_id);

// One tab as the browser knows it.
struct TabFacts {
  unsigned id = 0;
  int index = 0;
  bool active = false;
  bool loading = false;
  std::string url, title;
};

// The tab object extensions get; `url`, `title` and `favIconUrl` only with
// `details`.
Json tab_object(const TabFacts& tab, bool details);

// Whether a tab passes a tabs.query filter: `active`, `currentWindow`,
// `lastFocusedWindow`, `windowId`, `index`, `status`, `title` (a glob) and
// `url` (one pattern or a list). A filter on the address or the title never
// picks a tab whose details the extension may not see.
bool tab_matches_query(const TabFacts& tab, const Json& query, bool details);

}  // namespace vesk
