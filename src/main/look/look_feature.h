#pragma once
// The appearance: themes, personal colours, start-page background and logo,
// custom themes; the files chosen for them; the look in every snapshot.
#include "main/app/feature.h"

namespace vesk {

const Feature& look_feature();

}  // namespace vesk
