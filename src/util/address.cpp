/*
 * Decides what typed or stored text means as an address. The lenient path, address_for, tests the
 * text step by step, from empty through known scheme and host shape, and ends in a search, so it
 * has no failure result. The strict paths go through parse_url and return nothing for what they
 * refuse. The engine table is constant and the helpers here keep no state between calls.
 */
#include "util/address.h"

#include <array>

#include "util/text.h"
#include "util/url/percent_encode.h"
#include "util/url/url.h"
#include "util/white_space.h"

namespace vesk {
namespace {

// The first entry is also the fallback of engine_by_id, so reordering the table changes the engine
// used for an unknown id.
constexpr std::array<Engine, 5> kEngines{{
    {"ddg", "DuckDuckGo", "https://duckduckgo.com/?q="},
    {"startpage", "Startpage", "https://www.startpage.com/do/search?q="},
    {"brave", "Brave Search", "https://search.brave.com/search?q="},
    {"qwant", "Qwant", "https://www.qwant.com/?q="},
    {"google", "Google", "https://www.google.com/search?q="},
}};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Four decimal numbers 0-255 joined by dots, as people write IPv4
// addresses. A leading zero ("010") is not accepted: it reads as octal to
// some programs and as decimal to others.
bool is_dotted_decimal_ipv4(std::string_view s) {
  if (s.size() > 15) return false;
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = s.find('.', start);
    std::string_view part = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    // At most three digits a part keeps value at 999 or below, so the sum cannot overflow. The
    // empty test refuses "1..2.3" and a trailing dot.
    if (part.empty() || part.size() > 3) return false;
    for (char c : part)
      if (!is_ascii_digit(c)) return false;
    if (part.size() > 1 && part[0] == '0') return false;
    int value = 0;
    for (char c : part) value = value * 10 + (c - '0');
    if (value > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

// A name that looks like a public host: letters, digits, "-" and ".", a dot
// somewhere but not first, and an ending of 2 to 24 letters ("com",
// "technology"), so that "chat" or "a.b1" stay searches.
bool looks_like_host_name(std::string_view host) {
  if (host.empty() || host.front() == '.' || host.find('.') == std::string_view::npos) return false;
  for (char c : host)
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '-' && c != '.') return false;
  // A trailing dot leaves last empty, so "example.com." is refused by the length test.
  std::string_view last = host.substr(host.rfind('.') + 1);
  if (last.size() < 2 || last.size() > 24) return false;
  for (char c : last)
    if (!is_ascii_letter(c)) return false;
  return true;
}

}  // namespace

std::span<const Engine> engines() { return kEngines; }

const Engine& engine_by_id(std::string_view id) {
  for (const auto& e : kEngines)
    if (e.id == id) return e;
  return kEngines[0];
}

std::string address_for(std::string_view text, std::string_view search_prefix) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return std::string(kStartPageAddress);
  // Lower case serves the comparisons only; what is returned keeps the typed case, which can
  // matter in paths.
  const std::string lower = ascii_lower(trimmed);
  for (std::string_view scheme : {"http://", "https://", "file:", "about:"})
    if (lower.starts_with(scheme)) return std::string(trimmed);

  if (!contains_white_space(trimmed)) {
    std::string_view host = lower;
    // Path, query, fragment and port are cut off for the test alone: "localhost:8080/a" is judged
    // as "localhost" but opened with its port and path.
    host = host.substr(0, host.find_first_of("/?#"));
    host = host.substr(0, host.find(':'));
    if (host == "localhost" || is_dotted_decimal_ipv4(host)) return "http://" + std::string(trimmed);
    if (looks_like_host_name(host)) return "https://" + std::string(trimmed);
  }
  return std::string(search_prefix) + url::form_encode(trimmed);
}

std::optional<std::string> normalize_address(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty() || contains_white_space(trimmed)) return std::nullopt;
  std::string candidate(trimmed);
  if (candidate.find("://") == std::string::npos) candidate.insert(0, "https://");
  auto parsed = parse_url(candidate);
  if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) return std::nullopt;
  const std::string& host = parsed->host.value_or("");
  // The test looks at the parsed host, so a dot in the path does not help: "intranet/a.html" is
  // refused.
  if (host != "localhost" && host.find('.') == std::string::npos) return std::nullopt;
  return parsed->href();
}

std::optional<std::string> host_of(std::string_view url) {
  auto parsed = parse_url(url);
  if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) return std::nullopt;
  if (!parsed->host || parsed->host->empty()) return std::nullopt;
  std::string host = ascii_lower(*parsed->host);
  // Compared after lowering, so the spelling's case does not matter.
  if (host == kOwnHost) return std::nullopt;
  return host;
}

}  // namespace vesk
