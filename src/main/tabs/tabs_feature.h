#pragma once
// The tab list as a feature: the tab commands, the content views' events,
// the spare tab and the address poll in the timer pass, the tabs in the bar.
#include "main/app/feature.h"

namespace vesk {

const Feature& tabs_feature();

}  // namespace vesk
