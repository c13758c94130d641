#pragma once
// vesk as the person's default browser: its menu entry registered with the
// desktop, the status read from the desktop's default applications, the
// Général page's button and the start page's question.
#include "main/app/feature.h"

namespace vesk {

const Feature& default_browser_feature();

// The desktop names vesk as its default browser (as last read).
bool is_default_browser(const AppState& s);

// Reads the status again (the window came back to the front): the person
// may have changed it in the system's settings meanwhile.
void recheck_default_browser(AppState& s);

}  // namespace vesk
