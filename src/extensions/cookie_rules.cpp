/*
 * Judges cookies, held as JSON objects, by comparing the text of their domain, path and flags. The
 * permission check turns a cookie into an address for may_reach_url, while the filter test goes
 * member by member and stops at the first that does not fit. Two snapshots keyed by cookie_key are
 * compared into a list of changes; no state is kept here, so the caller holds the earlier
 * snapshot.
 */
#include "extensions/cookie_rules.h"

#include "extensions/manifest.h"
#include "extensions/tab_rules.h"
#include "util/text.h"
#include "util/url/url.h"

namespace vesk {

namespace {

// `host` is `domain` or under it (a leading dot of the domain ignored).
bool within(std::string_view host, std::string_view domain) {
  if (domain.starts_with('.')) domain.remove_prefix(1);
  if (domain.empty()) return false;
  std::string h = ascii_lower(host), d = ascii_lower(domain);
  return h == d || h.ends_with("." + d);
}

}  // namespace

std::string cookie_url(const Json& cookie) {
  std::string domain = text_of(cookie, "domain");
  if (domain.starts_with('.')) domain.erase(0, 1);
  std::string path = text_of(cookie, "path");
  if (!path.starts_with('/')) path = "/" + path;
  const bool secure = cookie.value("secure", false) == true;
  return std::string(secure ? "https://" : "http://") + domain + path;
}

bool may_touch_cookie(const Json& manifest, const std::optional<std::vector<std::string>>& sites,
                      const Json& cookie) {
  // Without a domain, cookie_url would build an address with no host.
  if (text_of(cookie, "domain").empty()) return false;
  return may_reach_url(manifest, sites, cookie_url(cookie));
}

bool cookie_matches(const Json& cookie, const Json& filter) {
  if (!filter.is_object()) return true;
  if (auto url = filter.find("url"); url != filter.end() && url->is_string()) {
    auto parsed = parse_url(url->get<std::string>());
    if (!parsed) return false;
    std::string domain = text_of(cookie, "domain"), host = parsed->hostname();
    // Read from the domain's leading dot, not from the hostOnly member: without the dot only the
    // very same host fits.
    const bool host_only = !domain.starts_with('.');
    if (host_only ? ascii_lower(host) != ascii_lower(domain) : !within(host, domain)) return false;
    std::string path = text_of(cookie, "path"), want = parsed->pathname();
    if (!want.starts_with(path)) return false;
    if (cookie.value("secure", false) == true && parsed->scheme != "https") return false;
  }
  // The cookie's own dot does no harm: ".example.com" ends with "." + "example.com".
  if (auto d = filter.find("domain"); d != filter.end() && d->is_string() &&
                                      !within(text_of(cookie, "domain"), d->get<std::string>()))
    return false;
  for (const char* key : {"name", "path"})
    if (auto f = filter.find(key); f != filter.end() && f->is_string() && text_of(cookie, key) != f->get<std::string>())
      return false;
  // A flag the cookie lacks counts as false, so a filter of session: false lets it pass.
  for (const char* key : {"secure", "session"})
    if (auto f = filter.find(key); f != filter.end() && f->is_boolean() && cookie.value(key, false) != f->get<bool>())
      return false;
  return true;
}

std::string cookie_key(const Json& cookie) {
  return text_of(cookie, "name") + '\t' + ascii_lower(text_of(cookie, "domain")) + '\t' + text_of(cookie, "path");
}

std::vector<CookieChange> cookie_changes(const CookieSnapshot& before, const CookieSnapshot& after, double now) {
  std::vector<CookieChange> gone, added;
  for (const auto& [key, old] : before) {
    auto now_there = after.find(key);
    if (now_there == after.end()) {
      const Json& at = old.contains("expirationDate") ? old["expirationDate"] : Json();
      // A date equal to `now` has expired; a cookie with no date is "explicit".
      bool expired = at.is_number() && at.get<double>() <= now;
      gone.push_back({true, old, expired ? "expired" : "explicit"});
    } else if (now_there->second != old) {
      gone.push_back({true, old, "overwrite"});
    }
  }
  for (const auto& [key, cookie] : after) {
    auto was = before.find(key);
    // A changed cookie is already in `gone` as "overwrite", so one change gives two entries.
    if (was == before.end() || was->second != cookie) added.push_back({false, cookie, "explicit"});
  }
  gone.insert(gone.end(), added.begin(), added.end());
  return gone;
}

}  // namespace vesk
