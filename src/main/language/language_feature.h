#pragma once
// The interface language: choosing it, and the languages in the panel.
#include "main/app/feature.h"

namespace vesk {

const Feature& language_feature();

}  // namespace vesk
