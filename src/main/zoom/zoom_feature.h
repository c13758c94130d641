#pragma once
// Page zoom: Ctrl+plus, Ctrl+minus, Ctrl+0 and Ctrl+wheel, kept per site
// for this run only (the browser keeps no history on disk), the level shown
// in the address field while it is not 100 %.
#include "main/app/feature.h"

namespace vesk {

const Feature& zoom_feature();

}  // namespace vesk
