#pragma once
// Stand-in until the favourites land: the favourite-name rule only.
#include <string>
#include <string_view>

namespace vesk {

// The trimmed name (first 60 characters), or a name from the host:
// "https://www.example.com/a" gives "Example"; no host gives "Site".
std::string display_name(std::string_view name, std::string_view url);

}  // namespace vesk
