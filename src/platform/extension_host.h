#pragma once
// The engine's side of extensions. The core decides which extensions run,
// with what access; the host makes them run in pages: their own pages on a
// private address whose host is the extension's id, their content scripts
// and styles in a script world of their own, their background page, and the
// extension API, every call checked against the caller's extension.
#include <cstdint>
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

// An extension's button on the bar as it shows for the active tab: what the
// extension set with action.* (browserAction.*); empty texts are unset.
struct ActionLook {
  std::string title;
  std::string badge;
  std::string badge_color;  // "#rrggbbaa"
  std::string icon;         // a data: address of an image, when set
  std::optional<std::string> popup;  // the popup page when set ("" none)
  bool hidden = false;  // a page action hidden in the active tab: no button
  bool operator==(const ActionLook&) const = default;
};

// One tab extensions know: its id (as tab_id gives it), place and state.
struct TabPlace {
  unsigned id = 0;
  int index = 0;
  bool active = false;
};

// What the host asks of the browser's tab list (the core answers).
class ExtensionTabs {
 public:
  virtual ~ExtensionTabs() = default;
  // The tabs extensions may see, in the bar's order (private tabs left out).
  virtual std::vector<TabPlace> places() = 0;
  // A new tab at `url` (already checked): its id.
  virtual Result<unsigned> open(const std::string& url, bool active) = 0;
  virtual Result<void> go(unsigned tab, const std::string& url) = 0;
  virtual Result<void> activate(unsigned tab) = 0;
  virtual Result<void> close(unsigned tab) = 0;
  // The extension's button looks otherwise now.
  virtual void action_changed(const std::string& id, const ActionLook& look) = 0;
};

// One download as extensions know it (a private tab's never).
struct DownloadEntry {
  unsigned id = 0;
  std::string url;
  std::string path;     // where its file is (or goes)
  int state = 0;        // as the download list: 0 running, 1 done, 2 failed, 3 cancelled
  std::string reason;   // the list's words for a failure
  std::uint64_t received = 0, total = 0;
  bool exists = false;  // its file is there
  std::string by_extension;  // the extension that asked for it, or ""
  bool operator==(const DownloadEntry&) const = default;
};

// A transfer an extension asks for, already checked: an http(s) address,
// one plain file name ("" for the site's), and whether the save dialog
// picks the place (none: as the person's setting says).
struct DownloadRequest {
  std::string url;
  std::string name;
  std::optional<bool> ask;
};

// What the host asks of the browser's download list (the core answers).
class ExtensionDownloads {
 public:
  virtual ~ExtensionDownloads() = default;
  // Newest first.
  virtual std::vector<DownloadEntry> entries() = 0;
  // vesk's own transfer of the address for the extension: the new item's id.
  virtual Result<unsigned> start(const std::string& extension, const DownloadRequest& request) = 0;
  // The extension's downloads given an id whose item waits for the save
  // dialog's answer.
  virtual std::size_t waiting(const std::string& extension) = 0;
  virtual Result<void> cancel(unsigned id) = 0;
  // Takes a finished item off the list (its file stays).
  virtual Result<void> erase(unsigned id) = 0;
  // Deletes a finished download's own file, and nothing else.
  virtual Result<void> remove_file(unsigned id) = 0;
  virtual Result<void> open(unsigned id) = 0;
  virtual Result<void> show(unsigned id) = 0;
  virtual void show_folder() = 0;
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
  // The browser's tab list, for tabs.* (none: extensions see no tabs).
  virtual void set_tabs(ExtensionTabs* tabs) { (void)tabs; }
  // The tab list or the active tab changed (tabs.onActivated, onRemoved...).
  virtual void tabs_changed() {}
  // The browser's download list, for downloads.* (none: extensions see no
  // downloads).
  virtual void set_downloads(ExtensionDownloads* downloads) { (void)downloads; }
  // The download list may have changed (downloads.onCreated, onChanged...).
  virtual void downloads_changed() {}
  // The person clicked the extension's button and it has no popup:
  // action.onClicked in its background, with the active tab.
  virtual void action_clicked(const std::string& id) { (void)id; }
  // The browser's window came to the front or left it
  // (windows.onFocusChanged).
  virtual void window_focus(bool focused) { (void)focused; }
  // The person opened the extension's popup from its button (or shortcut):
  // with "activeTab", it may reach the active tab's site until the tab goes
  // elsewhere (its button click without popup, its menu items and its
  // commands grant the same by themselves).
  virtual void grant_active_tab(const std::string& id) { (void)id; }
  // The person pressed the shortcut of the extension's command `name`:
  // commands.onCommand in its pages.
  virtual void command(const std::string& id, const std::string& name) { (void)id, (void)name; }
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
