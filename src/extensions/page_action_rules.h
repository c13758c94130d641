#pragma once
// Whether a Manifest V2 page action shows in a tab: what pageAction.show
// and hide said for that tab (until it loads another page), else what the
// manifest's `show_matches` and `hide_matches` say of the tab's page; with
// neither, it shows (it is the extension's button here).
#include <string_view>

#include "util/json.h"

namespace vesk {

// A Manifest V2 extension whose button is its page action (no browser action).
bool uses_page_action(const Json& manifest);

// `said`: true after show, false after hide, null when neither was called
// for the tab's page.
bool page_action_shown(const Json& manifest, const Json& said, std::string_view url);

}  // namespace vesk
