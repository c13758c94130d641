#pragma once
// The host of a web address: a domain, an IPv4 or IPv6 address, an opaque
// host (non-special schemes) or the empty host (file:).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vesk::url {

enum class HostKind : std::uint8_t { Domain, Ipv4, Ipv6, Opaque, Empty };

struct Host {
  HostKind kind = HostKind::Empty;
  std::string text;  // serialised: lower-case domain, dotted IPv4, "[v6]"
};

// input: the host text of an address, not yet percent-decoded.
// is_opaque: the scheme is not special, so the host is kept nearly as is.
Result<Host> parse_host(std::string_view input, bool is_opaque);

// True when the last label of a domain is a number, which makes the whole
// name an IPv4 address (or invalid).
bool ends_in_a_number(std::string_view domain);

std::optional<std::uint32_t> parse_ipv4(std::string_view input);
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);

}  // namespace vesk::url
