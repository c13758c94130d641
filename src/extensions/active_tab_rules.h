#pragma once
// The "activeTab" permission: when the person acts on an extension (clicks
// its button, picks its menu item, presses its shortcut), it may read and
// script the tab they acted in, for that tab's site as it is then, until the
// tab shows another origin or closes.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "util/json.h"

namespace vesk {

// The origin a grant covers ("https://example.com:8443"): of an http or
// https address only; nothing for the others (files, the browser's own
// pages, another extension's).
std::optional<std::string> active_tab_origin(std::string_view url);

class ActiveTabGrants {
 public:
  // The person acted on extension `id` in `tab`, at `url`: a grant when its
  // manifest asks for "activeTab" and the page is one a grant may cover
  // (true then).
  bool grant(const std::string& id, const Json& manifest, unsigned tab, std::string_view url);
  // The tab shows `url` now: the grants for another origin end.
  void navigated(unsigned tab, std::string_view url);
  void closed(unsigned tab);
  // The extension was switched off or removed.
  void forget(const std::string& id);
  // Whether extension `id` may reach `url` in `tab` by a grant.
  bool holds(const std::string& id, unsigned tab, std::string_view url) const;

 private:
  std::map<std::pair<std::string, unsigned>, std::string> grants_;  // (extension, tab) -> origin
};

}  // namespace vesk
