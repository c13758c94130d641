#pragma once
// Which extension API calls a manifest allows, and the answers of the
// permissions API. Calls are named "<namespace>.<method>" ("alarms.create").
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace vesk {

// The manifest permission a call needs, as Chrome asks for it ("storage" for
// every storage area, "alarms", "notifications"); "" when every extension
// may make it (runtime, i18n, permissions, extension).
std::string_view permission_for(std::string_view method);

// Why the call is refused to an extension with this manifest, or nothing.
std::optional<std::string> call_refusal(const Json& manifest, std::string_view method);

// The texts of a manifest list ("permissions", "host_permissions", …);
// anything else in it is skipped.
std::vector<std::string> manifest_list(const Json& manifest, const char* key);

// What the extension holds: its API permissions and its host patterns
// ("host_permissions", and in the older manifests the patterns among
// "permissions"). Optional ones are never held: nothing grants them yet.
struct HeldPermissions {
  std::vector<std::string> permissions, origins;
};
HeldPermissions held_permissions(const Json& manifest);

// permissions.contains: every permission and origin of the request
// ({permissions: [...], origins: [...]}) is held. An origin is held when a
// held pattern is the same, covers every site, or matches its single site.
bool permissions_contain(const Json& manifest, const Json& request);

// permissions.request: granted (true) only when everything is already held;
// the error when the request names what the manifest does not declare.
Result<bool> request_permissions(const Json& manifest, const Json& request);
// permissions.remove: required permissions cannot be taken away; optional
// ones are never held, so nothing is removed (false).
Result<bool> remove_permissions(const Json& manifest, const Json& request);

}  // namespace vesk
