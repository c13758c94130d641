#pragma once
// Extensions: the ext.* commands of the extensions page, the store's
// results, the pinned buttons of the bar and the popups.
#include "main/app/feature.h"

namespace vesk {

const Feature& extensions_feature();

// Installs the extensions of the store with these ids, one batch at a time.
void install_extensions(AppState& s, std::vector<std::string> ids);

}  // namespace vesk
