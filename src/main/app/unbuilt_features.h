#pragma once
// The parts of the browser this build does not have yet. Each claims its
// commands (they do nothing) and shows its snapshot members empty, with its
// settings as stored. A part that is built moves to its own folder.
#include "main/app/feature.h"

namespace vesk {

const Feature& extensions_feature();
const Feature& backup_feature();

}  // namespace vesk
