/*
 * Decides what an extension gets from the tabs, out of its manifest JSON, the optional list of
 * sites it is limited to, and the facts of each tab. Permission strings are sorted into host
 * patterns and plain names by one helper, and the reach test combines the patterns with the site
 * limit. The detail test builds on that reach test; its answer is meant to be the `details` flag
 * that both the tab object and the query filter take. No state is kept between calls.
 */
#include "extensions/tab_rules.h"

#include <algorithm>
#include <regex>

#include "extensions/match_pattern.h"
#include "extensions/site_access.h"
#include "util/site.h"
#include "util/url/url.h"

namespace vesk {

namespace {

void strings_of(const Json& list, std::vector<std::string>& out, bool hosts) {
  if (!list.is_array()) return;
  for (const Json& v : list)
    if (v.is_string() && is_host_pattern(v.get<std::string>()) == hosts) out.push_back(v.get<std::string>());
}

// No list means no limit, while an empty list allows no site at all.
bool site_allowed(const std::optional<std::vector<std::string>>& sites, const Url& u) {
  if (!sites) return true;
  std::string site = site_of(u.hostname());
  return std::find(sites->begin(), sites->end(), site) != sites->end();
}

bool glob_matches(const std::string& glob, const std::string& text) {
  return std::regex_search(text, std::regex(glob_regex(glob), std::regex::ECMAScript));
}

}  // namespace

std::vector<std::string> host_permission_patterns(const Json& manifest) {
  std::vector<std::string> out;
  if (!manifest.is_object()) return out;
  strings_of(manifest.value("host_permissions", Json()), out, true);
  strings_of(manifest.value("permissions", Json()), out, true);
  return out;
}

bool has_permission(const Json& manifest, std::string_view name) {
  if (!manifest.is_object()) return false;
  std::vector<std::string> names;
  strings_of(manifest.value("permissions", Json()), names, false);
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The site limit only narrows: a page on a listed site still needs a matching host pattern.
bool may_reach_url(const Json& manifest, const std::optional<std::vector<std::string>>& sites,
                   std::string_view url) {
  auto u = parse_url(url);
  if (!u || (u->scheme != "http" && u->scheme != "https") || !site_allowed(sites, *u)) return false;
  return rules_match(UrlRules{.matches = host_permission_patterns(manifest)}, url);
}

// Without a limit even an address that does not parse passes; with one, only http and https pages
// can.
bool kept_to_url(const std::optional<std::vector<std::string>>& sites, std::string_view url) {
  if (!sites) return true;
  auto u = parse_url(url);
  return u && (u->scheme == "http" || u->scheme == "https") && site_allowed(sites, *u);
}

bool may_see_tab_details(const Json& manifest, const std::optional<std::vector<std::string>>& sites,
                         std::string_view url) {
  // "tabs" alone is enough here, whatever the site limit says.
  return has_permission(manifest, "tabs") || may_reach_url(manifest, sites, url);
}

std::optional<std::string> extension_may_open(std::string_view url, std::string_view extension_id) {
  std::string own = "chrome-extension://" + std::string(extension_id) + "/";
  auto base = parse_url(own);
  if (!base) return std::nullopt;
  auto u = parse_url(url, &*base);
  if (!u || u->has_credentials()) return std::nullopt;
  if (u->scheme == "http" || u->scheme == "https") return u->href();
  // The scheme alone would let in another extension's pages, so the host must equal this id.
  if (u->scheme == "chrome-extension" && u->host == std::string(extension_id)) return u->href();
  return std::nullopt;
}

Json tab_object(const TabFacts& tab, bool details) {
  // There is a single window, numbered 1, and `highlighted` and `selected` simply follow `active`.
  Json t = {{"id", tab.id},         {"index", tab.index},     {"windowId", 1},
            {"active", tab.active}, {"highlighted", tab.active}, {"selected", tab.active},
            {"pinned", false},      {"audible", false},       {"discarded", false},
            {"autoDiscardable", true}, {"incognito", false},  {"groupId", -1},
            {"status", tab.loading ? "loading" : "complete"}, {"mutedInfo", {{"muted", false}}}};
  if (details) {
    t["url"] = tab.url;
    t["title"] = tab.title;
    t["favIconUrl"] = "";
  }
  return t;
}

bool tab_matches_query(const TabFacts& tab, const Json& query, bool details) {
  if (!query.is_object()) return true;
  // A key that is absent or not a boolean sets no condition. Fixed values work the same way:
  // {"pinned": true} picks no tab, since each counts as unpinned.
  auto flag = [&](const char* key, bool value) {
    const Json& v = query.contains(key) ? query[key] : Json();
    return !v.is_boolean() || v.get<bool>() == value;
  };
  // One window: every tab is in the current and the last focused one.
  if (!flag("active", tab.active) || !flag("highlighted", tab.active) || !flag("currentWindow", true) ||
      !flag("lastFocusedWindow", true) || !flag("pinned", false) || !flag("audible", false) ||
      !flag("muted", false) || !flag("discarded", false))
    return false;
  if (query.contains("windowId") && query["windowId"].is_number_integer()) {
    int w = query["windowId"].get<int>();
    if (w != 1 && w != -2) return false;  // -2: the current window
  }
  if (query.contains("index") && query["index"].is_number_integer() && query["index"].get<int>() != tab.index)
    return false;
  if (query.contains("status") && query["status"].is_string() &&
      query["status"].get<std::string>() != (tab.loading ? "loading" : "complete"))
    return false;
  // Without `details` the filter fails outright, so an extension cannot learn a hidden title by
  // trying globs.
  if (query.contains("title") && query["title"].is_string())
    if (!details || !glob_matches(query["title"].get<std::string>(), tab.title)) return false;
  if (query.contains("url") && (query["url"].is_string() || query["url"].is_array())) {
    std::vector<std::string> patterns;
    // A single string goes to the matcher as it is, whereas list members that are not host
    // patterns are dropped first.
    if (query["url"].is_string()) patterns.push_back(query["url"].get<std::string>());
    else strings_of(query["url"], patterns, true);
    if (!details || !rules_match(UrlRules{.matches = patterns}, tab.url)) return false;
  }
  return true;
}

}  // namespace vesk
