#pragma once
#include <string>

#include "main/app/app_state.h"

namespace vesk {

// Another vesk was started with an address (or none): bring the window to the
// front and show it, in a private tab when it asked for one. The uninstaller
// asks the browser to quit instead.
void open_second_instance_text(AppState& s, const std::string& text);

}  // namespace vesk
