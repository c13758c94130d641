#pragma once
// What the core keeps about failed loads and certificate faults, per tab.
#include <map>
#include <string>

#include "events/user_event.h"

namespace vesk {

// A tab showing one of our error pages: the address that failed and, on the
// certificate page, the token its buttons must send back.
struct ErrorShown {
  std::string url;
  std::string token;  // empty on the other error pages
};

struct ErrorsState {
  // A tab leaves this as soon as it shows anything else; only a tab here
  // with a token may ask to continue past a certificate fault.
  std::map<TabId, ErrorShown> shown;
};

}  // namespace vesk
