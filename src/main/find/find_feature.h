#pragma once
// Finding text in a page: the find box of the bar, one search per tab, on
// the engine's find controller.
#include "main/app/feature.h"

namespace vesk {

const Feature& find_feature();

}  // namespace vesk
