/*
 * Answers what a manifest lets an extension do, from the manifest alone and without keeping state.
 * A call name goes through a prefix table to the permission it needs, which is then looked up in
 * the manifest's list. The permissions API functions compare the lists of a request with what is
 * held or declared, judging host patterns by origin_held and API names by plain equality.
 */
#include "extensions/api_permissions.h"

#include <algorithm>
#include <regex>

#include "extensions/match_pattern.h"
#include "extensions/site_access.h"

namespace vesk {

namespace {

struct NamespaceRule {
  std::string_view prefix, permission;
};
// The prefixes end in a dot, so that a longer namespace starting with the same letters does not
// match.
constexpr NamespaceRule kRules[] = {
    {"storage.", "storage"},
    {"alarms.", "alarms"},
    {"notifications.", "notifications"},
    {"cookies.", "cookies"},
    {"downloads.", "downloads"},
};

bool has(const std::vector<std::string>& list, std::string_view v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

bool origin_held(const std::vector<std::string>& held, const std::string& origin) {
  // Equality comes first, so a wide or even malformed pattern is held when it is written the same
  // way.
  if (has(held, origin)) return true;
  if (!match_pattern_regex(origin)) return false;
  for (const std::string& h : held)
    if (is_all_sites(h)) return true;
  // A single site ("https://example.com/*") is held when a held pattern
  // matches its address; a wider one only as written.
  auto scheme_end = origin.find("://");
  if (origin.starts_with('*') || scheme_end == std::string::npos) return false;
  std::string rest = origin.substr(scheme_end + 3);
  if (rest.substr(0, rest.find('/')).find('*') != std::string::npos) return false;
  std::string url = origin;
  if (url.ends_with("*")) url.pop_back();
  for (const std::string& h : held) {
    auto re = match_pattern_regex(h);
    // `held` may contain plain API names, as request_permissions passes them along with the
    // patterns; an entry that gives no regex is passed over.
    if (re && std::regex_match(url, std::regex(*re))) return true;
  }
  return false;
}

}  // namespace

std::string_view permission_for(std::string_view method) {
  for (const NamespaceRule& r : kRules)
    if (method.starts_with(r.prefix)) return r.permission;
  return "";
}

std::vector<std::string> manifest_list(const Json& manifest, const char* key) {
  std::vector<std::string> out;
  if (!manifest.is_object() || !manifest.contains(key) || !manifest[key].is_array()) return out;
  for (const Json& v : manifest[key])
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

std::optional<std::string> call_refusal(const Json& manifest, std::string_view method) {
  std::string_view needed = permission_for(method);
  if (needed.empty() || has(manifest_list(manifest, "permissions"), needed)) return std::nullopt;
  // A non-empty `needed` means that a prefix with its dot matched, so "storage.local.get" gives
  // the name "storage".
  std::string name(method.substr(0, method.find('.')));
  return "'" + name + "' requires the \"" + std::string(needed) + "\" permission in the manifest.";
}

HeldPermissions held_permissions(const Json& manifest) {
  HeldPermissions held;
  for (const std::string& p : manifest_list(manifest, "permissions"))
    (is_host_pattern(p) ? held.origins : held.permissions).push_back(p);
  // A pattern listed in both places is kept once.
  for (const std::string& p : manifest_list(manifest, "host_permissions"))
    if (!has(held.origins, p)) held.origins.push_back(p);
  return held;
}

bool permissions_contain(const Json& manifest, const Json& request) {
  HeldPermissions held = held_permissions(manifest);
  for (const std::string& p : manifest_list(request, "permissions"))
    if (!has(held.permissions, p)) return false;
  for (const std::string& o : manifest_list(request, "origins"))
    if (!origin_held(held.origins, o)) return false;
  return true;
}

Result<bool> request_permissions(const Json& manifest, const Json& request) {
  // The declared list takes in optional entries, which held_permissions leaves out: asking for one
  // of those is no error but yields false.
  std::vector<std::string> declared = manifest_list(manifest, "permissions");
  for (const char* key : {"optional_permissions", "host_permissions", "optional_host_permissions"})
    for (std::string& p : manifest_list(manifest, key)) declared.push_back(std::move(p));
  for (const std::string& p : manifest_list(request, "permissions"))
    if (!has(declared, p)) return fail("Only permissions specified in the manifest may be requested.");
  for (const std::string& o : manifest_list(request, "origins"))
    if (!origin_held(declared, o)) return fail("Only permissions specified in the manifest may be requested.");
  return permissions_contain(manifest, request);
}

Result<bool> remove_permissions(const Json& manifest, const Json& request) {
  // One held item is enough to refuse the whole request; names that are not held, even undeclared
  // ones, give false.
  HeldPermissions held = held_permissions(manifest);
  for (const std::string& p : manifest_list(request, "permissions"))
    if (has(held.permissions, p)) return fail("You cannot remove required permissions.");
  for (const std::string& o : manifest_list(request, "origins"))
    if (origin_held(held.origins, o)) return fail("You cannot remove required permissions.");
  return false;
}

}  // namespace vesk
