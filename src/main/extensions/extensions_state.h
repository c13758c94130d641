#pragma once
// The extensions in memory: the install, search and update jobs, the panel's
// message, which extensions run, and the pinned buttons' icons.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extensions/installed.h"
#include "extensions/store_config.h"
#include "extensions/store_search.h"
#include "platform/extension_host.h"
#include "platform/types.h"
#include "util/json.h"
#include "util/result.h"

namespace vesk {

struct ExtensionsState {
  bool busy = false;       // an install batch runs
  std::string msg;         // the panel's message line
  std::string query;       // the search shown
  bool searching = false;
  std::optional<Result<std::vector<StoreHit>>> found;
  bool restart = false;    // a change waits for a restart
  std::optional<std::string> open;  // whose details are shown
  Json detail;             // null when none
  bool updating = false;
  std::map<std::string, std::string> ready;  // id → staged version
  unsigned update_failures = 0;
  // Extensions the engine runs: id → the id its pages are addressed by.
  std::map<std::string, std::string> live;
  // The popup closed last, and when: a click right after it closed itself
  // (it lost the focus to that click) does not open it again.
  std::optional<std::pair<std::string, TimePoint>> last_closed;
  std::uint64_t popup_seq = 0;
  std::map<std::string, std::optional<std::string>> icon_cache;
  // The tab list the engine's host reads (tabs.*), and the looks extensions
  // gave their buttons (action.*).
  std::shared_ptr<ExtensionTabs> tabs;
  std::map<std::string, ActionLook> looks;
  // The download list the host reads (downloads.*).
  std::shared_ptr<ExtensionDownloads> downloads;
  // The installed list as last read, and in which language its names are:
  // read again only when the folder changed or the language did.
  std::optional<std::pair<std::string, std::vector<ExtensionInfo>>> installed;
  // The default extensions of the first start: still to ask for, being
  // installed, and whether the store answered for them.
  bool defaults_due = false;
  bool defaults_batch = false;
  bool defaults_reached = false;
  // Until the first page has loaded (or this time has come), extensions'
  // backgrounds wait: ten of them starting beside it would slow it down.
  std::optional<TimePoint> backgrounds_due;
  // Where the store is; tests point it at a loopback server.
  StoreEndpoints endpoints = default_store_endpoints();
};

}  // namespace vesk
