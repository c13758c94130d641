#pragma once
// What the address field makes of typed text, the search engines, and the
// strict address check used for stored addresses (tiles, game shortcuts).
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vesk {

struct Engine {
  std::string_view id;
  std::string_view name;
  std::string_view search_prefix;  // an https address ending in "?q="
};

inline constexpr std::string_view kStartPageAddress = "http://vesk.localhost/start";
inline constexpr std::string_view kOwnHost = "vesk.localhost";

// The five engines, in the order the settings page lists them.
std::span<const Engine> engines();

// Exact (case-sensitive) lookup; an unknown id gives the first engine.
const Engine& engine_by_id(std::string_view id);

// Typed text to the address to open: always an address, never a failure.
// Anything that does not read as an address becomes a search.
std::string address_for(std::string_view text, std::string_view search_prefix);

// Strict check for stored addresses: an http or https address with a host
// that has a dot (or is "localhost"), in its serialised form; no search
// fallback.
std::optional<std::string> normalize_address(std::string_view text);

// Lower-case host of an http or https address; none for anything else and
// for the program's own host.
std::optional<std::string> host_of(std::string_view url);

}  // namespace vesk
