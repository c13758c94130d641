#pragma once
// The appearance commands: themes, personal colours, start-page background
// and logo, custom themes.
#include <string_view>

#include "main/app/app_state.h"
#include "main/ipc/args.h"

namespace vesk {

using LookHandler = void (*)(AppState&, const IpcMessage&);

// theme, custom, bgimage, bgclear, bgfx, logo.*; null for other names.
LookHandler find_look_command(std::string_view name);
// mytheme.*
LookHandler find_my_theme_command(std::string_view name);

void background_copied_event(AppState& s, BackgroundCopied& e);
void file_chosen_event(AppState& s, FileChosen& e);

}  // namespace vesk
