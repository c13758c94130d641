/*
 * Turns a parsed Url back into text, whole or in parts, and holds the table of special schemes the
 * parser consults. The stored parts are already encoded and normalised, so these methods only join
 * them with their delimiters. serialize() and the accessors share pathname(), and origin() builds
 * on host_and_port().
 */
#include "util/url/url.h"

#include <array>

namespace vesk {
namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> port;
};

constexpr std::array<SpecialScheme, 6> kSpecial{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  for (const auto& s : kSpecial)
    if (s.name == scheme) return true;
  return false;
}

// Gives nullopt for "file" as well as for unknown schemes, so it cannot tell whether a scheme is
// special.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  for (const auto& s : kSpecial)
    if (s.name == scheme) return s.port;
  return std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme); }

std::string Url::serialize(bool exclude_fragment) const {
  std::string out = scheme;
  out.push_back(':');
  if (host) {
    out += "//";
    if (has_credentials()) {
      out += username;
      if (!password.empty()) {
        out.push_back(':');
        out += password;
      }
      out.push_back('@');
    }
    out += *host;
    if (port) {
      out.push_back(':');
      out += std::to_string(*port);
    }
  }
  // Without a host, a path starting with an empty segment would read back
  // as a host ("web+demo:/.//not-a-host/"), so it is marked with "/.".
  if (!host && !has_opaque_path && path.size() > 1 && path[0].empty()) out += "/.";
  out += pathname();
  if (query) {
    out.push_back('?');
    out += *query;
  }
  if (!exclude_fragment && fragment) {
    out.push_back('#');
    out += *fragment;
  }
  return out;
}

std::string Url::origin() const {
  if (scheme == "blob") {
    auto inner = parse_url(pathname());
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  if (scheme == "ftp" || scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss") {
    std::string out = scheme;
    out += "://";
    out += host_and_port();
    return out;
  }
  return "null";
}

std::string Url::protocol() const {
  std::string out = scheme;
  out.push_back(':');
  return out;
}

std::string Url::host_and_port() const {
  if (!host) return "";
  if (!port) return *host;
  std::string out = *host;
  out.push_back(':');
  out += std::to_string(*port);
  return out;
}

std::string Url::hostname() const { return host.value_or(""); }

std::string Url::port_text() const { return port ? std::to_string(*port) : ""; }

std::string Url::pathname() const {
  if (has_opaque_path) return opaque_path;
  std::string out;
  for (const auto& segment : path) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

namespace {

std::string prefixed(char mark, const std::optional<std::string>& part) {
  if (!part || part->empty()) return {};
  std::string out(1, mark);
  out += *part;
  return out;
}

}  // namespace

std::string Url::search() const { return prefixed('?', query); }

std::string Url::hash() const { return prefixed('#', fragment); }

}  // namespace vesk
