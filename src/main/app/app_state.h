#pragma once
// The one state value of the browser, owned by the UI thread. Handlers are
// functions of AppState and their event; nothing else touches it.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main/proxy.h"
#include "main/server/page_cache.h"
#include "main/startup/data_dir.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "vault/vault_state.h"

namespace vesk {

struct ShellView {
  std::unique_ptr<View> view;
  std::string mode;  // "bar" or "side"
};

struct Tab {
  TabId id = 0;
  std::unique_ptr<View> view;
  std::string title;
  std::string url;
  bool loading = false;
  bool ghost = false;
  bool is_panel = false;
};

struct Popup {
  std::unique_ptr<View> view;
  std::uint64_t id = 0;
  std::optional<double> anchor_x;
  std::optional<Size> requested;
  TimePoint opened;
};

struct AppState {
  Platform* platform = nullptr;
  ProxyPtr proxy;
  std::unique_ptr<Window> window;
  std::unique_ptr<WebContext> web;
  ShellView bar;
  std::optional<ShellView> side;
  std::optional<Popup> popup;

  // Tabs.
  std::vector<Tab> tabs;
  TabId active_tab = 0;
  std::optional<TabId> last_content_tab;
  TabId next_tab_id = 1;
  std::optional<Tab> spare_tab;  // a start page made in advance, hidden, not in tabs
  std::optional<TimePoint> spare_deadline;
  bool fullscreen = false;
  TabId fullscreen_tab = 0;
  // The panel page asked for, with a counter so the page can tell a new
  // request from one it already obeyed.
  std::string panel_page = "menu";
  std::uint64_t panel_seq = 0;
  // Last side snapshot sent; empty when none (the next one is sent).
  std::string side_cache;
  // URLs handed back to the engine once by the direct downloader.
  std::set<std::string> allow_once;
  // A shell page has run (sent "ready"): the web engine works.
  bool shell_ready = false;

  // Password vault, and when to empty the clipboard of a copied password.
  VaultState vault;
  std::optional<TimePoint> clipboard_clear_at;
  bool background_copy_running = false;

  DataDir data_dir;
  Settings settings;
  bool look_is_dark = true;
  PageCachePtr page_cache;
  std::string i18n_script;  // the localisation script put into every page

  // Lifecycle.
  bool restart = false;
  std::optional<TimePoint> quit_deadline;

  // Timers.
  TimePoint poll_at{};
};

Tab* find_tab(AppState& s, TabId id);
Tab* active_tab(AppState& s);

}  // namespace vesk
