#pragma once
// Logins in pages: what the password manager's script in a tab reports (a
// login, the user name of a first step, a login field focused, a saved login
// picked, the vault to open), the save or update offer in the bar and its
// login.* commands, and the fill of a picked login.
#include "main/app/feature.h"

namespace vesk {

const Feature& login_feature();

// The vault was just opened: a save chosen while it was locked is done, and
// the page that asked to open it gets its drop-down.
void login_after_unlock(AppState& s);

// Types a saved login into the tab's top page, in the password manager's
// script world (a page script cannot reach into it).
void fill_in_tab(Tab& tab, const Entry& entry);

}  // namespace vesk
