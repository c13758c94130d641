#pragma once
// Extensions' keyboard shortcuts: a key press the browser's own keys left
// alone ("key.ext:<shortcut>", as pages report it) goes to the extension
// whose manifest command holds it.
#include "main/app/app_state.h"
#include "main/ipc/args.h"

namespace vesk {

void cmd_extension_shortcut(AppState& s, const IpcMessage& m);

}  // namespace vesk
