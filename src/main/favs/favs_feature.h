#pragma once
// Favourites and the start page's tiles: the fav.* commands and the key
// action "fav", the start page's home.* messages, the icon fetches and their
// results, the star in the bar, the panel's list and the start page's data.
#include "main/app/feature.h"

namespace vesk {

const Feature& favourites_feature();

// What the start page draws: {favs, dflt, max}.
OrderedJson home_json(const AppState& s);

}  // namespace vesk
