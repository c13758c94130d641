/*
 * Rewrites a URL between the core's and the engine's form by swapping the leading scheme and host,
 * keeping the rest byte for byte.
 */
#include "platform/gtk/scheme_urls.h"

namespace vesk::gtk {

namespace {
constexpr std::string_view kCoreHost = "http://vesk.localhost";
constexpr std::string_view kEngineHost = "vesk-app://vesk.localhost";

// Rejects a longer host or a port, where '.' or ':' stands at n. Callers check starts_with first,
// so n never exceeds the size.
bool host_ends_at(std::string_view url, std::size_t n) {
  return url.size() == n || url[n] == '/' || url[n] == '?' || url[n] == '#';
}
}  // namespace

std::string to_engine_url(std::string_view url) {
  if (url.starts_with(kCoreHost) && host_ends_at(url, kCoreHost.size()))
    return std::string(kEngineHost) + std::string(url.substr(kCoreHost.size()));
  return std::string(url);
}

std::string to_core_url(std::string_view url) {
  if (url.starts_with(kEngineHost) && host_ends_at(url, kEngineHost.size()))
    return std::string(kCoreHost) + std::string(url.substr(kEngineHost.size()));
  return std::string(url);
}

}  // namespace vesk::gtk
