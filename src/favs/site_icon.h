#pragma once
// Stand-in until the favourites land: the site-icon fetcher.
#include <optional>
#include <string_view>

#include "events/user_event.h"

namespace vesk {

std::optional<IconBytes> fetch_site_icon(std::string_view url);

}  // namespace vesk
