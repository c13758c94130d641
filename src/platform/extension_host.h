#pragma once
// The engine's side of extensions. The core decides which extensions run,
// with what access; the host makes them run in pages: their own pages on a
// private address whose host is the extension's id, their content scripts
// and styles in a script world of their own, their background page, and the
// extension API, every call checked against the caller's extension.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace vesk {

class View;

// The scheme of extension pages: "<scheme>://<runtime id>/<page>".
inline constexpr const char* kExtensionScheme = "chrome-extension";

struct ExtensionLoad {
  std::string id;              // the folder's name, an extension id
  std::filesystem::path dir;   // the installed folder
  bool enabled = true;
  // The sites (site keys) its scripts may touch; none: every site its
  // manifest names.
  std::optional<std::vector<std::string>> sites;
  // Where its stored data lives (storage.local).
  std::filesystem::path storage_file;
  // The interface language: its messages are looked up in it first.
  std::string language;
};

class ExtensionHost {
 public:
  virtual ~ExtensionHost() = default;
  // Loads the extension (replacing one of the same id): its runtime id, or
  // why it cannot run (a manifest that cannot be read, say).
  virtual Result<std::string> add(const ExtensionLoad& load) = 0;
  // Switches a loaded extension's scripts and background on or off.
  virtual void enable(const std::string& id, bool on) = 0;
  virtual void remove(const std::string& id) = 0;
  // While held, backgrounds wait to start (a starting browser's first page
  // loads with the machine to itself); one starts at once when a message
  // is sent to it. Released, every waiting one starts.
  virtual void hold_backgrounds(bool held) = 0;
  // The id extensions know a page view by (tabs.*, a message's sender),
  // when the view runs their content scripts.
  virtual std::optional<unsigned> tab_id(View& view) = 0;
  // What runtime.openOptionsPage asks of the browser: open that
  // extension's options page (called from the main loop, never inside a call).
  virtual void set_open_options(std::function<void(const std::string& id)> open) = 0;
  // What of its blocking rules could not be used, one line each.
  virtual std::vector<std::string> rule_notes(const std::string& id) {
    (void)id;
    return {};
  }
};

// The address of one of an extension's pages.
inline std::string extension_page_url(const std::string& runtime_id, const std::string& page) {
  return std::string(kExtensionScheme) + "://" + runtime_id + "/" + page;
}

}  // namespace vesk
