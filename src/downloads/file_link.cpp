/*
 * Classifies addresses by their text alone, so nothing is requested to learn what a link holds.
 */
#include "downloads/file_link.h"

#include <string>

#include "util/text.h"

namespace vesk {

bool is_direct_url(std::string_view url) { return url.size() >= 4 && url.starts_with("http"); }

bool is_file_link(std::string_view url) {
  if (!is_direct_url(url)) return false;
  // Query and fragment go before the test: "/a.ZIP?v=1" is compared as "/a.zip" and matches.
  std::string cut = ascii_lower(url.substr(0, url.find_first_of("?#")));
  static constexpr std::string_view kExtensions[] = {
      ".exe", ".msi", ".msix", ".zip", ".7z", ".rar", ".iso", ".img", ".dmg", ".pkg",
      ".apk", ".jar", ".torrent", ".tar", ".gz", ".xz", ".bz2", ".bin", ".appx"};
  for (auto ext : kExtensions)
    if (cut.ends_with(ext)) return true;
  return false;
}

}  // namespace vesk
