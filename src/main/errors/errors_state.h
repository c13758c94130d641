#pragma once
// What the core keeps about failed loads and certificate faults, per tab.
#include <map>
#include <set>
#include <string>

#include "events/user_event.h"

namespace vesk {

// A tab showing the certificate page: the address that failed, and the
// token its buttons must send back.
struct CertErrorShown {
  std::string url;
  std::string token;
};

struct ErrorsState {
  // Only these tabs may ask to continue past a certificate fault; a tab
  // leaves the set as soon as it shows anything else.
  std::map<TabId, CertErrorShown> cert_pages;
  // Tabs whose page came over a connection with certificate faults.
  std::set<TabId> insecure;
};

}  // namespace vesk
