#pragma once
// The scripts the program puts into pages it does not own.
#include <string>

namespace vesk {

// The content-page bridge, with the texts of its login offer box in the
// interface language.
std::string bridge_script();

// The extension popup shim, preceded by the tab the popup was opened over
// (tab_json: {"url": …, "title": …}).
std::string popup_script(const std::string& tab_json);

}  // namespace vesk
