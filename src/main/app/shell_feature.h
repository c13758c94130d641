#pragma once
// The shell pages themselves: their start, the panel they ask for, keys,
// developer tools and restart; the popup's size fallback; the program's own
// members of the panel snapshot.
#include "main/app/feature.h"

namespace vesk {

// The latest the bar waits at start-up for the first page to load.
inline constexpr Millis kBarAtLatest{600};

const Feature& shell_feature();

}  // namespace vesk
