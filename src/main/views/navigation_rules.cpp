#include "main/views/navigation_rules.h"

#include <string>

#include "main/server/internal_urls.h"
#include "util/text.h"

namespace vesk {

namespace {

// Host of an http(s) URL as the engine reports it: after the scheme, before
// the path; user info and port removed. Backslashes end the host as the URL
// rules for web addresses say.
std::string http_host(std::string_view url) {
  auto sep = url.find("://");
  std::string_view rest = url.substr(sep + 3);
  rest = rest.substr(0, rest.find_first_of("/?#\\"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (!rest.empty() && rest.front() == '[') {
    auto close = rest.find(']');
    rest = rest.substr(0, close == std::string_view::npos ? rest.size() : close + 1);
  } else if (auto colon = rest.find(':'); colon != std::string_view::npos) {
    rest = rest.substr(0, colon);
  }
  while (!rest.empty() && rest.back() == '.') rest.remove_suffix(1);
  return ascii_lower(rest);
}

bool is_http(std::string_view url) {
  return starts_with_ascii_ci(url, "http://") || starts_with_ascii_ci(url, "https://");
}

}  // namespace

bool shell_allows_navigation(std::string_view url) {
  if (!is_http(url)) return true;
  std::string host = http_host(url);
  return host == "localhost" || (host.size() > 10 && host.ends_with(".localhost"));
}

PanelNavigation panel_navigation(std::string_view url) {
  if (url.starts_with(kPanelUrl)) return PanelNavigation::Allow;
  if (is_http(url)) return PanelNavigation::OpenInNewTab;
  return PanelNavigation::Cancel;
}

}  // namespace vesk
