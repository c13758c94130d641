#pragma once
// Extensions' blocking rules (declarativeNetRequest) in the engine: each
// running extension's rules, translated into one content-blocker list,
// compiled by the engine's filter store into a folder of the data folder
// (named by the extension and a hash of the list, so an unchanged list is
// taken from there and not compiled again) and put in every page view its
// content scripts run in. Reading, translating and compiling happen away
// from the UI thread; a list replaces the previous one only once compiled.
#include <webkit/webkit.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extensions/dnr_rules.h"
#include "platform/gtk/gobject_ptr.h"
#include "util/json.h"
#include "util/result.h"

namespace vesk::gtk {

class ExtensionRules {
 public:
  explicit ExtensionRules(std::filesystem::path store_dir);
  ~ExtensionRules();
  ExtensionRules(const ExtensionRules&) = delete;
  ExtensionRules& operator=(const ExtensionRules&) = delete;

  // The extension switched on: its rules (the manifest's rule sets as
  // enabled, its dynamic rules kept in `rules_file`, its session rules) go
  // into the pages. Nothing without the permission.
  // `sites`: the sites the person keeps it to (its rules act only there).
  void start(const std::string& id, const std::filesystem::path& dir, const Json& manifest,
             const std::filesystem::path& rules_file, const std::optional<std::vector<std::string>>& sites);
  // Switched off: its list leaves the pages; its session rules stay for
  // this run.
  void stop(const std::string& id);
  // Removed (or loaded anew): its session rules go too.
  void forget(const std::string& id);

  void attach(WebKitUserContentManager* ucm);
  void detach(WebKitUserContentManager* ucm);

  // A declarativeNetRequest.* call from the extension's own pages: the
  // answer's value, or the API's error.
  Result<Json> call(const std::string& id, const std::string& method, const Json& args);

  // Whether a list is being read, translated or compiled.
  bool busy() const { return jobs_ > 0; }
  // What of the extension's rules could not be used, one line each.
  std::vector<std::string> notes(const std::string& id) const;

  struct State;
  struct Job;

 private:
  void rebuild(State& s, bool regex_refused = false);
  void translated(Job* job);
  void compiled(Job* job, WebKitUserContentFilter* filter, const char* error);
  void apply(State& s, const std::string& identifier, WebKitUserContentFilter* filter);
  void save(const State& s);

  GObjectPtr<WebKitUserContentFilterStore> store_;
  GObjectPtr<GCancellable> cancel_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::map<std::string, std::unique_ptr<State>> states_;
  std::vector<GObjectPtr<WebKitUserContentManager>> ucms_;
  int jobs_ = 0;
};

}  // namespace vesk::gtk
