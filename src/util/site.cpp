#include "util/site.h"

#include <libpsl.h>

#include "util/address.h"
#include "util/text.h"
#include "util/url/host.h"
#include "util/url/idna.h"
#include "util/white_space.h"

namespace vesk {
namespace {

// The newest list on the system (the publicsuffix package, kept current by
// the system's updates) or, failing that, the one built into libpsl. Loaded
// once; libpsl allows lookups from any thread on a loaded list.
const psl_ctx_t* suffix_list() {
  static const psl_ctx_t* list = [] {
    const psl_ctx_t* l = psl_latest(nullptr);
    return l ? l : psl_builtin();
  }();
  return list;
}

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Nearly every host is ASCII; full Unicode lower-casing only for the rest.
std::string lower_case(std::string_view s) { return is_ascii(s) ? ascii_lower(s) : unicode_lower(s); }

// An IP literal must never go through the suffix list: its "*" rule would
// make "192.168.1.1" and "10.0.1.1" the same site "1.1".
bool is_ip_literal(std::string_view host) {
  if (host.find(':') != std::string_view::npos || host.starts_with('[')) return true;
  return url::ends_in_a_number(host);
}

}  // namespace

std::optional<std::string> registrable_domain(std::string_view host) {
  if (host.empty() || host.front() == '.' || host.back() == '.' ||
      host.find("..") != std::string_view::npos)
    return std::nullopt;
  const std::string lower = lower_case(host);
  if (lower.find('\0') != std::string::npos) return std::nullopt;
  const psl_ctx_t* list = suffix_list();
  if (!list) return std::nullopt;
  const char* found = psl_registrable_domain(list, lower.c_str());
  if (!found) return std::nullopt;
  return std::string(found);
}

std::string site_of(std::string_view host) {
  std::string_view trimmed = trim_white_space(host);
  while (!trimmed.empty() && trimmed.front() == '.') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
  std::string clean = lower_case(trimmed);
  if (!is_ascii(clean)) {
    if (auto ascii = url::domain_to_ascii(clean); ascii && !ascii->empty()) clean = std::move(*ascii);
  }
  if (clean.empty() || is_ip_literal(clean)) return clean;
  return registrable_domain(clean).value_or(clean);
}

std::optional<std::string> site_from_text(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  std::string key;
  if (auto sep = trimmed.find("://"); sep != std::string_view::npos) {
    const std::string scheme = ascii_lower(trimmed.substr(0, sep));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    auto host = host_of(trimmed);
    if (!host) return std::nullopt;
    key = site_of(*host);
  } else {
    std::string_view host = trimmed.substr(0, trimmed.find_first_of("/:?#"));
    if (host.find('.') == std::string_view::npos || contains_white_space(host)) return std::nullopt;
    key = site_of(host);
  }
  if (key.empty()) return std::nullopt;
  return key;
}

}  // namespace vesk
