/*
 * Strips an address down to its loggable parts and keeps timed lines in a bounded queue, joined
 * into one report on request.
 */
#include "downloads/download_log.h"

#include <cstdio>

#include "util/app_version.h"

namespace vesk {

std::string log_address(std::string_view url) {
  // The query and fragment go first, so that a "://", "/" or "@" inside them is not taken for the
  // address's own structure.
  url = url.substr(0, url.find_first_of("?#"));
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  std::string_view rest = url.substr(scheme_end + 3);
  std::size_t authority_end = rest.find_first_of("/\\");
  std::string_view authority = rest.substr(0, authority_end);
  // user:password@host: everything up to the last '@' is credentials.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string out(url.substr(0, scheme_end + 3));
  out += authority;
  if (authority_end != std::string_view::npos) out += rest.substr(authority_end);
  return out;
}

void DownloadLog::add(std::chrono::milliseconds since_start, std::string_view line) {
  // Minutes are not carried into hours: 3725 seconds gives "[62:05] ". The line is stored as
  // given, so an address has to go through log_address beforehand.
  long long s = since_start.count() / 1000;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%02lld:%02lld] ", s / 60, s % 60);
  lines_.push_back(stamp + std::string(line));
  while (lines_.size() > kMaxLines) lines_.pop_front();
}

std::string DownloadLog::text() const {
  std::string out = "vesk " + std::string(kAppVersion) + " — détails des téléchargements\n";
  for (const auto& l : lines_) out += l + "\n";
  return out;
}

}  // namespace vesk
