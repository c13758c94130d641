#include "favs/site_icon.h"

namespace vesk {

std::optional<IconBytes> fetch_site_icon(std::string_view) { return std::nullopt; }

}  // namespace vesk
