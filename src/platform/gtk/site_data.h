#pragma once
// The normal session's stored data by site, as the engine's website data
// manager lists and removes it: what the clean-up pass reads and clears.
#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk::gtk {

class SiteData {
 public:
  explicit SiteData(WebKitNetworkSession* session);
  ~SiteData();
  SiteData(const SiteData&) = delete;
  SiteData& operator=(const SiteData&) = delete;

  void list(std::function<void(std::optional<std::vector<std::string>>)> done);
  void remove(const std::vector<std::string>& names, std::function<void(bool ok)> done);

 private:
  struct Call;
  void keep_listed(GList* records);

  WebKitWebsiteDataManager* manager_;
  // Cancelled when the context goes, so that no late answer reaches it.
  GCancellable* cancel_;
  // The records of the last listing by name: the engine removes records,
  // not names.
  std::map<std::string, WebKitWebsiteData*> listed_;
};

}  // namespace vesk::gtk
