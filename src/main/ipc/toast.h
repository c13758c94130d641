#pragma once
#include <string>

#include "main/app/app_state.h"

namespace vesk {

// A short message in the bar (shown 2.6 s), always in the bar view.
void toast(AppState& s, const std::string& text);

}  // namespace vesk
