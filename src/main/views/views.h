#pragma once
// Creating the browser's views: the shell views (bar, side), content views
// and the settings panel view, each with its handlers.
#include <memory>
#include <string>

#include "main/app/app_state.h"

namespace vesk {

// The shell page in mode "bar" or "side", as the view's inline document.
Result<ShellView> create_shell_view(AppState& s, const std::string& mode);

// Turns the side column on or off, then lays the views out again.
void set_side_view(AppState& s, bool on);

// A tab's view loading `url`, or, given the history of a closed tab, that
// history's current page.
Result<std::unique_ptr<View>> create_content_view(AppState& s, TabId tab, const std::string& url,
                                                  bool private_mode, const std::string& history = "");

Result<std::unique_ptr<View>> create_panel_view(AppState& s);

// After a language change: the new language made current, the bar and side
// views made again with its texts, the internal pages reloaded.
void rebuild_bar_for_language(AppState& s);

}  // namespace vesk
