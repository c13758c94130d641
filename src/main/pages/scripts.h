#pragma once
// The scripts the program puts into pages it does not own.
#include <string>
#include <string_view>

namespace vesk {

// The content-page bridge.
std::string bridge_script();

// The password manager's script (login capture and the drop-down of saved
// logins), with its texts in the interface language. It runs in a script
// world of its own.
std::string login_script();

// The extension popup shim, preceded by the tab the popup was opened over
// (tab_json: {"url": …, "title": …}).
std::string popup_script(const std::string& tab_json);

// The script that types a saved login into a page. It holds the password:
// the caller wipes it once evaluated.
std::string fill_script(std::string_view user, std::string_view pass);

}  // namespace vesk
