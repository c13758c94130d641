#pragma once
// The browser's tabs as extensions know them: the core's side of tabs.*
// (the list, opening, going, activating and closing a tab by the id
// extensions know it by) and the looks extensions give their bar button.
#include "main/app/app_state.h"

namespace vesk {

// Gives the engine's extension host the tab list; at start.
void connect_extension_tabs(AppState& s);

// The tab list or the active tab may have changed: the host tells the
// extensions what did.
void notice_tab_changes(AppState& s);

// The browser's window came to the front (or left it): extensions hear of
// it through windows.onFocusChanged.
void window_focus_changed(AppState& s, bool focused);

// The button's look an extension set (action.*), if it set one.
const ActionLook* action_look(const AppState& s, const std::string& id);

}  // namespace vesk
