#include "util/clean_link.h"

#include <array>
#include <iterator>
#include <optional>
#include <vector>

#include "util/text.h"
#include "util/url/percent_encode.h"
#include "util/url/url.h"

namespace vesk {
namespace {

constexpr std::array<std::string_view, 3> kTrackingPrefixes{"utm_", "pd_rd_", "pf_rd_"};

constexpr std::string_view kTrackingNames[] = {
    "spm",        "scm",         "psc",      "igsh",      "xtor",      "gclid",   "dclid",
    "yclid",      "_hsmi",       "s_cid",    "fbclid",    "gbraid",    "wbraid",  "twclid",
    "ttclid",     "igshid",      "mc_cid",   "mc_eid",    "_hsenc",    "msclkid", "mkt_tok",
    "ref_src",    "ref_url",     "vero_id",  "wickedid",  "li_fat_id", "_encoding",
    "oly_enc_id", "rb_clickid",  "oly_anon_id",
    // Only trackers on video and music sites; handled apart below.
    "si",         "pp",          "feature",
};
constexpr std::size_t kTrackingCount = std::size(kTrackingNames);
constexpr std::size_t kVideoOnly = 3;

bool is_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_or_under(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

// The host as the site rules see it: lower case, one leading "www." off.
std::string site_host(const Url& u) {
  std::string host = ascii_lower(u.host.value_or(""));
  if (host.starts_with("www.")) host.erase(0, 4);
  return host;
}

bool is_video_site(std::string_view host) {
  return is_or_under(host, "youtube.com") || is_or_under(host, "spotify.com") || host == "youtu.be";
}

// Amazon under any country domain: "amazon" as a label other than the last.
bool is_shop_site(std::string_view host) {
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = host.find('.', start);
    if (dot == std::string_view::npos) return false;  // the last label does not count
    if (host.substr(start, dot - start) == "amazon") return true;
    start = dot + 1;
  }
}

// The ten-character product code after "/dp/" or "/gp/product/", if any.
std::optional<std::string> product_code(std::string_view path) {
  for (std::string_view marker : {"/dp/", "/gp/product/"}) {
    std::size_t at = path.find(marker);
    if (at == std::string_view::npos) continue;
    std::string_view rest = path.substr(at + marker.size());
    std::size_t n = 0;
    while (n < rest.size() && is_alnum(rest[n])) ++n;
    if (n == 10) return std::string(rest.substr(0, 10));
  }
  return std::nullopt;
}

// A kept parameter, written as it came. An encoded space is written "+"
// (the form encoding's space) and a bare name gets an empty value; every
// other byte stays, so nothing is decoded and re-encoded.
std::string kept_parameter(std::string_view part) {
  std::string out;
  out.reserve(part.size() + 1);
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part.substr(i, 3) == "%20") {
      out.push_back('+');
      i += 2;
    } else {
      out.push_back(part[i]);
    }
  }
  if (part.find('=') == std::string_view::npos) out.push_back('=');
  return out;
}

std::optional<std::string> clean_query(std::string_view query, bool video_site) {
  std::string out;
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t amp = query.find('&', start);
    if (amp == std::string_view::npos) amp = query.size();
    std::string_view part = query.substr(start, amp - start);
    start = amp + 1;
    if (part.empty()) continue;
    std::string name = ascii_lower(url::form_decode(part.substr(0, part.find('='))));
    if (is_tracking_parameter(name, video_site)) continue;
    if (!out.empty()) out.push_back('&');
    out += kept_parameter(part);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

bool is_tracking_parameter(std::string_view name, bool video_site) {
  for (auto prefix : kTrackingPrefixes)
    if (name.starts_with(prefix)) return true;
  for (std::size_t i = 0; i < kTrackingCount; ++i) {
    if (kTrackingNames[i] != name) continue;
    return i < kTrackingCount - kVideoOnly || video_site;
  }
  return false;
}

std::string clean_link(std::string_view text) {
  auto parsed = parse_url(text);
  if (!parsed) return std::string(text);
  Url& u = *parsed;
  const std::string host = site_host(u);

  if (u.host && is_shop_site(host)) {
    if (auto code = product_code(u.pathname()))
      return u.scheme + "://" + *u.host + "/dp/" + *code;
  }
  if (u.query) u.query = clean_query(*u.query, is_video_site(host));
  if (u.fragment && (u.fragment->starts_with("utm_") || u.fragment->starts_with("xtor")))
    u.fragment.reset();
  // As the address rules do when a query or fragment goes: an opaque path
  // left last loses its trailing spaces, so cleaning twice changes nothing.
  if (u.has_opaque_path && !u.query && !u.fragment)
    while (u.opaque_path.ends_with(' ')) u.opaque_path.pop_back();
  return u.href();
}

}  // namespace vesk
