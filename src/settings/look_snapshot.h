#pragma once
// The look's part of the state snapshots the shell page redraws from.
#include "settings/settings.h"
#include "util/json.h"

namespace vesk {

// {theme, vars}: the stored theme id as it stands (a hand-edited unknown id
// is shown as is, while the colours fall back to "noir") and the palette's
// shell properties, sorted by name. The bar, side and panel snapshots all
// carry these two.
OrderedJson look_vars_json(const Settings& settings);

// The "Apparence" page's members of the panel snapshot, in this order:
// themes [{id, name}], custom {bg, accent, text}, bg {image, blur, dim,
// video}, logo {custom, size, v}, myThemes [{id, name, bg, accent, text, img,
// logo}], myTheme, myDirty. img and logo are file names the page shows
// through "/look/"; a video background gives no img.
OrderedJson appearance_snapshot_json(const Settings& settings);

}  // namespace vesk
