#include "extensions/cookie_rules.h"

#include "extensions/tab_rules.h"
#include "util/url/url.h"

namespace vesk {

namespace {

std::string text_of(const Json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// `host` is `domain` or under it (a leading dot of the domain ignored).
bool within(std::string host, std::string domain) {
  host = lower(std::move(host));
  domain = lower(std::move(domain));
  if (domain.starts_with('.')) domain.erase(0, 1);
  if (domain.empty()) return false;
  return host == domain || (host.size() > domain.size() && host.ends_with("." + domain));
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
    if (host_only ? lower(host) != lower(domain) : !within(host, domain)) return false;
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
