#pragma once
// The rules of an extension's cookies API: which of the browser's cookies
// it may see or change (those of the sites its host permissions name and
// the person keeps it to), and the filters of cookies.getAll. A cookie is
// the object extensions get: name, value, domain, hostOnly, path, secure,
// httpOnly, sameSite, session, expirationDate, storeId.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace vesk {

// The address a cookie belongs to, for the host-permission check:
// "https://" (or "http://") + its domain without the leading dot + its path.
std::string cookie_url(const Json& cookie);

// Whether the extension may see and change that cookie.
bool may_touch_cookie(const Json& manifest, const std::optional<std::vector<std::string>>& sites,
                      const Json& cookie);

// Whether a cookie passes a cookies.getAll filter (url, domain, name, path,
// secure, session; an unknown member filters nothing).
bool cookie_matches(const Json& cookie, const Json& filter);

// The browser's cookies at one moment, by name, domain and path.
using CookieSnapshot = std::map<std::string, Json>;
std::string cookie_key(const Json& cookie);

// What cookies.onChanged tells between two snapshots: each cookie gone
// (`removed`, cause "expired" when its time had passed at `now`, seconds
// since 1970, else "explicit"), each one that took another's place (the old
// one removed with cause "overwrite", then the new one), each new one
// (cause "explicit"). Removals come first.
struct CookieChange {
  bool removed = false;
  Json cookie;
  std::string cause;
};
std::vector<CookieChange> cookie_changes(const CookieSnapshot& before, const CookieSnapshot& after, double now);

}  // namespace vesk
