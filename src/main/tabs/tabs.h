#pragma once
// The tab list: opening, selecting, closing, reordering, the spare start tab,
// the settings panel tab, full screen and the keyboard actions.
#include <optional>
#include <string>
#include <vector>

#include "main/app/app_state.h"

namespace vesk {

inline constexpr Millis kSpareFirstDelay{2500};
inline constexpr Millis kSpareDelay{1200};

void open_url(AppState& s, const std::string& url, bool private_mode);
void select_tab(AppState& s, TabId id, bool focus);
void close_tab(AppState& s, TabId id);
void cycle_tabs(AppState& s, int step);
void reorder_tabs(AppState& s, const std::vector<TabId>& ids);

void open_panel(AppState& s, const std::optional<std::string>& page);
void toggle_panel(AppState& s, const std::optional<std::string>& page);

void focus_address_bar(AppState& s);
void focus_active_tab(AppState& s);
Tab* current_content_tab(AppState& s);
void open_devtools(AppState& s);

void set_fullscreen(AppState& s, TabId id, bool on);
void leave_fullscreen(AppState& s);

// newtab, ghosttab, closetab, focusurl, nexttab, prevtab, reload, back,
// forward, fav, panel; anything else is ignored.
void key_action(AppState& s, const std::string& action);

// Evaluates a script in the active tab's view.
void eval_in_active_tab(AppState& s, const std::string& script);

// Made by the timer pass when its deadline has passed.
void create_spare_tab(AppState& s);

// Closes the extension popup, if one is open.
void close_popup(AppState& s);

}  // namespace vesk
