#pragma once
// A site's icon from the network: its touch icon, then the same on https
// without "www.", then a public icon service. Blocking: run it on a worker.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events/user_event.h"

namespace vesk {

struct IconFetchLimits {
  // The icon service, as a prefix the bare host and ".ico" follow.
  std::string service = "https://icons.duckduckgo.com/ip3/";
  std::chrono::milliseconds connect_timeout{5000};
  std::chrono::milliseconds total_timeout{10000};
  // An icon is small: a larger answer is no icon (it is never cut and kept).
  std::size_t max_body = 600000;
};

// The extension an icon's bytes really are: "png", "ico", "jpg", "gif" or
// "webp"; none for anything else (an HTML error page, a short body).
std::optional<std::string> sniff_icon(std::string_view bytes);

// The addresses tried, in order; none without an http(s) host.
std::vector<std::string> icon_candidates(std::string_view url, const IconFetchLimits& limits = {});

std::optional<IconBytes> fetch_site_icon(std::string_view url, const IconFetchLimits& limits = {});

}  // namespace vesk
