#pragma once
// Web addresses read and written by the URL Standard's rules, the same way
// browsers read them: stored addresses, typed addresses and cleaned links
// all go through parse_url, so "a valid address" means one thing everywhere.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"
#include "util/url/host.h"

namespace vesk {

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialised; "" is the empty host of file:
  url::HostKind host_kind = url::HostKind::Empty;
  std::optional<std::uint16_t> port;  // absent when it is the scheme's default
  std::vector<std::string> path;      // segments, unless has_opaque_path
  std::string opaque_path;            // "mailto:a@b" keeps "a@b" here
  bool has_opaque_path = false;
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  bool is_special() const;
  bool has_credentials() const { return !username.empty() || !password.empty(); }

  // The serialiser; href() is the whole address.
  std::string serialize(bool exclude_fragment = false) const;
  std::string href() const { return serialize(); }

  // The parts as the address bar and scripts show them.
  std::string origin() const;    // "null" when opaque
  std::string protocol() const;  // "https:"
  std::string host_and_port() const;
  std::string hostname() const;
  std::string port_text() const;
  std::string pathname() const;
  std::string search() const;  // "" or "?..."
  std::string hash() const;    // "" or "#..."
};

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Any byte sequence gives a URL or a failure; never throws, and the work is
// linear in the length of the input (plus the base).
Result<Url> parse_url(std::string_view input, const Url* base = nullptr);

}  // namespace vesk
