#pragma once
// Browsing-data clean-up and kept sites: the keep, autoclean, erasesite and
// cleannow commands, the record of visited origins, the automatic pass after
// leaving a site, the passes at start and at quit, the keep chip's state and
// the panel's kept sites and last clean-up.
#include "main/app/feature.h"

namespace vesk {

const Feature& cleanup_feature();

// A tab closed: the automatic pass comes a few seconds later.
void cleanup_tab_closed(AppState& s, TabId id);

}  // namespace vesk
