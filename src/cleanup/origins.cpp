/*
 * Reduces addresses to the origins the record holds and to the site keys cleanup passes compare.
 * Visits and the check of existing text both go through origin_to_record, so they follow one rule.
 */
#include "cleanup/origins.h"

#include "util/address.h"
#include "util/site.h"
#include "util/url/host.h"
#include "util/url/url.h"

namespace vesk {

std::optional<std::string> origin_to_record(std::string_view url, bool private_tab) {
  // A private tab keeps nothing, not even a trace of where it went.
  if (private_tab) return std::nullopt;
  auto parsed = parse_url(url);
  if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) return std::nullopt;
  if (!parsed->host || parsed->host->empty() || *parsed->host == kOwnHost) return std::nullopt;
  std::string origin = parsed->origin();
  if (origin.size() > kMaxOriginBytes) return std::nullopt;
  return origin;
}

bool record_visit(CleanupRecord& record, std::string_view url, bool private_tab) {
  auto origin = origin_to_record(url, private_tab);
  // A repeated visit leaves dirty alone, so it causes no new write.
  if (!origin || record.origins.contains(*origin)) return false;
  if (record.origins.size() >= kMaxRecordedOrigins) return false;
  record.origins.insert(std::move(*origin));
  record.dirty = true;
  return true;
}

bool is_recordable_origin(std::string_view text) {
  auto origin = origin_to_record(text, false);
  return origin && *origin == text;
}

std::string site_of_origin(std::string_view origin) {
  auto parsed = parse_url(origin);
  if (!parsed || !parsed->host || parsed->host->empty()) return "";
  return site_of(*parsed->host);
}

std::string site_of_address(std::string_view url) {
  auto host = host_of(url);
  return host ? site_of(*host) : std::string();
}

bool is_ip_site(std::string_view site) {
  // A colon or bracket marks an IPv6 address, which no host name can contain; a numeric ending
  // marks IPv4, as in 192.168.0.1.
  return site.find_first_of(":[") != std::string_view::npos || url::ends_in_a_number(site);
}

}  // namespace vesk
