#pragma once
// The download list: the engine's downloads and vesk's own, the bar's
// button, the "Téléchargements" page and its commands.
#include "main/app/feature.h"

namespace vesk {

const Feature& downloads_feature();

}  // namespace vesk
