#pragma once
// The record of visited origins ("a-nettoyer.json" in memory). The engine
// gives no list of the origins that hold stored data, so every origin shown
// in a normal tab is written down, and each cleanup pass clears what it
// finds here.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vesk {

// Past this many origins the record takes no more (the engine's own list of
// sites holding data still reaches the others, see cleanup_plan.h); the file
// reader keeps no more either.
inline constexpr std::size_t kMaxRecordedOrigins = 20000;
// An origin longer than this is not a real one (a host has at most 253
// bytes in DNS; its IDNA form and a port leave room under this).
inline constexpr std::size_t kMaxOriginBytes = 1024;

struct CleanupRecord {
  // In ascending byte order, the order of the file.
  std::set<std::string> origins;
  // Changed since it was last written.
  bool dirty = false;
};

// What an address shown in a tab records: its origin (scheme, "://", host,
// and ":" port only when the port is not the scheme's default), for http and
// https addresses only; nothing for a private tab, for the program's own
// pages, or for anything else.
std::optional<std::string> origin_to_record(std::string_view url, bool private_tab);

// Records the origin of url; true when the record gained it (then dirty).
bool record_visit(CleanupRecord& record, std::string_view url, bool private_tab);

// True when text is exactly an origin the record may hold: what
// origin_to_record gives for an address on that origin.
bool is_recordable_origin(std::string_view text);

// The site key of a recorded origin; "" when it has no host.
std::string site_of_origin(std::string_view origin);

// The site key of an address shown in a tab: its host's site for http and
// https addresses; "" for the program's own pages and anything else.
std::string site_of_address(std::string_view url);

// A site key that is an IP address (an address is its own site).
bool is_ip_site(std::string_view site);

}  // namespace vesk
