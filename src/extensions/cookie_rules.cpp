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
  if (text_of(cookie, "domain").empty()) return false;
  return may_reach_url(manifest, sites, cookie_url(cookie));
}

bool cookie_matches(const Json& cookie, const Json& filter) {
  if (!filter.is_object()) return true;
  if (auto url = filter.find("url"); url != filter.end() && url->is_string()) {
    auto parsed = parse_url(url->get<std::string>());
    if (!parsed) return false;
    std::string domain = text_of(cookie, "domain"), host = parsed->hostname();
    const bool host_only = !domain.starts_with('.');
    if (host_only ? ascii_lower(host) != ascii_lower(domain) : !within(host, domain)) return false;
    std::string path = text_of(cookie, "path"), want = parsed->pathname();
    if (!want.starts_with(path)) return false;
    if (cookie.value("secure", false) == true && parsed->scheme != "https") return false;
  }
  if (auto d = filter.find("domain"); d != filter.end() && d->is_string() &&
                                      !within(text_of(cookie, "domain"), d->get<std::string>()))
    return false;
  for (const char* key : {"name", "path"})
    if (auto f = filter.find(key); f != filter.end() && f->is_string() && text_of(cookie, key) != f->get<std::string>())
      return false;
  for (const char* key : {"secure", "session"})
    if (auto f = filter.find(key); f != filter.end() && f->is_boolean() && cookie.value(key, false) != f->get<bool>())
      return false;
  return true;
}

}  // namespace vesk
