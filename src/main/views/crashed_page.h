#pragma once
// What a tab shows when the process that drew its page has ended.
#include <string>

#include "main/app/app_state.h"

namespace vesk {

// A small page in the interface language with a button that loads `url`
// again (the start page when there is none).
std::string crashed_page_html(const std::string& url, bool dark);

// A web process ended: the tab shows the page above; the bar is made
// again, unless the engine never showed it (then it failed to start:
// reported with erreur.txt, and the program ends with an error).
void web_process_gone(AppState& s, const WebProcessGone& e);

}  // namespace vesk
