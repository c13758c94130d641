/*
 * Finds an icon for a page address by trying a short list of URLs and keeping the first answer
 * whose bytes are a known image. The type comes from the leading bytes, not from the URL or
 * headers, and becomes the file extension.
 */
#include "favs/site_icon.h"

#include "util/http_fetch.h"
#include "util/url/url.h"

namespace vesk {

namespace {

// Sites answer a desktop browser's request with their real icons.
constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36";

// Bodies this short are no icon, whatever their first bytes.
constexpr std::size_t kMinIconBytes = 65;

}  // namespace

// The length test comes first because the checks below read fixed offsets, up to byte 11 for
// "webp".
std::optional<std::string> sniff_icon(std::string_view b) {
  if (b.size() < kMinIconBytes) return std::nullopt;
  if (b.starts_with("\x89PNG\r\n\x1a\n")) return "png";
  // An icon directory holds at least one image.
  if (b.starts_with(std::string_view("\0\0\1\0", 4)) && (b[4] != 0 || b[5] != 0)) return "ico";
  if (b.starts_with("\xff\xd8\xff")) return "jpg";
  if (b.starts_with("GIF87a") || b.starts_with("GIF89a")) return "gif";
  // Bytes 4 to 7 of a RIFF file hold its size, so they are skipped.
  if (b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") return "webp";
  return std::nullopt;
}

std::vector<std::string> icon_candidates(std::string_view url, const IconFetchLimits& limits) {
  auto u = parse_url(url);
  if (!u || (u->scheme != "http" && u->scheme != "https") || !u->host || u->host->empty()) return {};
  std::string bare = u->hostname();
  if (bare.starts_with("www.")) bare.erase(0, 4);
  return {
      u->scheme + "://" + u->host_and_port() + "/apple-touch-icon.png",
      "https://" + bare + "/apple-touch-icon.png",
      limits.service + bare + ".ico",
  };
}

// Requests run one after another: with the default limits, three candidates may take up to about
// 30 seconds.
std::optional<IconBytes> fetch_site_icon(std::string_view url, const IconFetchLimits& limits) {
  for (const std::string& candidate : icon_candidates(url, limits)) {
    HttpRequest request;
    request.url = candidate;
    request.headers = {{"User-Agent", std::string(kUserAgent)}, {"Accept", "*/*"}};
    request.connect_timeout = limits.connect_timeout;
    request.total_timeout = limits.total_timeout;
    request.max_body = limits.max_body;
    auto answer = http_get(request);
    if (!answer) continue;
    // `ext` owns its string, so moving the body out first does not disturb it.
    if (auto ext = sniff_icon(answer->body)) return IconBytes{std::move(answer->body), *ext};
  }
  return std::nullopt;
}

}  // namespace vesk
