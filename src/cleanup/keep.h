#pragma once
// The `keep` command's rules: which site a request names, and whether it is
// kept or let go. Only registrable domains are kept: a host inside a site, a
// public suffix, an address or a made-up name would spare nothing or too
// much.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace vesk {

// A typed site longer than this is refused unread.
inline constexpr std::size_t kMaxKeepText = 2048;

struct KeepChange {
  std::string site;
  bool keep = false;  // false: let go
  bool operator==(const KeepChange&) const = default;
};
struct KeepRefused {
  std::string toast;
  bool operator==(const KeepRefused&) const = default;
};
// Nothing to do and nothing to say: no site on the page shown.
struct KeepNothing {
  bool operator==(const KeepNothing&) const = default;
};
using KeepDecision = std::variant<KeepChange, KeepRefused, KeepNothing>;

// The site a typed text names: "https://", "http://" or none, a host, maybe
// a port or a path; the host's registrable domain, lower case. Refused: an
// empty or overlong text, an IP address, a public suffix, a single label
// ("localhost").
std::optional<std::string> keepable_site(std::string_view text);

// typed: the `site` argument when it is a string; otherwise the site of the
// page the user is on (tab_url, "" when there is none). on: the `on`
// argument when it is a boolean; otherwise the site's membership flips.
// Letting go of an entry exactly as it is listed always works, so that one
// that came in by hand or from an older version can still be removed.
KeepDecision decide_keep(std::optional<std::string_view> typed, std::string_view tab_url,
                         std::optional<bool> on, const std::set<std::string>& kept);

// Applies a change; true when kept changed (the settings are then saved).
bool apply_keep(std::set<std::string>& kept, const KeepChange& change);

}  // namespace vesk
