#pragma once
// The tab list: opening, selecting, closing, reordering, the spare start tab,
// the settings panel tab, full screen and the keyboard actions.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/app/app_state.h"

namespace vesk {

inline constexpr Millis kSpareFirstDelay{2500};
inline constexpr Millis kSpareDelay{1200};

void open_url(AppState& s, const std::string& url, bool private_mode);
// A link a page asked to open in a new tab: a ghost tab's links open ghost
// tabs; in the background, the new tab goes right after the page's.
void open_link(AppState& s, const std::string& url, std::optional<TabId> from, bool background);
// Brings back the last closed normal tab of this run, with its history.
void reopen_closed_tab(AppState& s);
// A page's icon as its bridge sends it: a small PNG as a base64 data:
// address, drawn by the page itself, so nothing else (no script, no
// other type) ever reaches the bar.
bool is_usable_icon(std::string_view data_url);
// The tab's view has drawn its first page.
void tab_painted(AppState& s, Tab& t);
void select_tab(AppState& s, TabId id, bool focus);
void close_tab(AppState& s, TabId id);
void cycle_tabs(AppState& s, int step);
void reorder_tabs(AppState& s, const std::vector<TabId>& ids);

void open_panel(AppState& s, const std::optional<std::string>& page);
void toggle_panel(AppState& s, const std::optional<std::string>& page);

void focus_address_bar(AppState& s);
void focus_active_tab(AppState& s);
Tab* current_content_tab(AppState& s);
// Shows or hides the developer tools of the page in front.
void toggle_devtools(AppState& s);
// Acts on the view of the active tab when it is a page (not the settings).
void with_page(AppState& s, const std::function<void(View&)>& act);

void set_fullscreen(AppState& s, TabId id, bool on);
void leave_fullscreen(AppState& s);

// newtab, ghosttab, closetab, reopentab, focusurl, nexttab, prevtab,
// reload, stop, back, forward, print, devtools, fav, panel, and the actions
// of the find bar and the zoom; anything else is ignored.
void key_action(AppState& s, const std::string& action);

// Evaluates a script in the active tab's view.
void eval_in_active_tab(AppState& s, const std::string& script);

// Made by the timer pass when its deadline has passed.
void create_spare_tab(AppState& s);

// Closes the extension popup, if one is open.
void close_popup(AppState& s);

}  // namespace vesk
