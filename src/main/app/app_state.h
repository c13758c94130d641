#pragma once
// The one state value of the browser, owned by the UI thread. Handlers are
// functions of AppState and their event; nothing else touches it.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "events/proxy.h"
#include "favs/favs.h"
#include "main/audio/audio_state.h"
#include "main/backup/backup_state.h"
#include "main/cleanup/cleanup_state.h"
#include "main/default_browser/default_browser_state.h"
#include "main/downloads/downloads_state.h"
#include "main/errors/errors_state.h"
#include "main/extensions/extensions_state.h"
#include "main/games/games_state.h"
#include "main/server/page_cache.h"
#include "main/startup/data_dir.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "util/workers.h"
#include "vault/login_offer.h"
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
  PageState page;
  // The page's icon as a data: address; held in memory only.
  std::string icon;
  // The view has committed a page: until then it has drawn nothing.
  bool painted = false;
  // The tab whose page opened this one in the background.
  std::optional<TabId> opener;
};

// A normal tab closed in this run: enough to bring it back.
struct ClosedTab {
  std::string url;
  std::string history;  // the engine's back/forward list, opaque
};

struct Popup {
  std::unique_ptr<View> view;
  std::uint64_t id = 0;
  std::optional<double> anchor_x;
  std::optional<Size> requested;
  TimePoint opened;
  std::string extension;  // whose popup it is
};

// Key actions sent by pages: at most kBurst within any kWindow, so a page
// that floods them (or a held key's auto-repeat) goes at a person's pace.
struct KeyRate {
  static constexpr std::size_t kBurst = 10;
  static constexpr Millis kWindow{1000};
  std::deque<TimePoint> recent;
  bool allow(TimePoint now) {
    while (!recent.empty() && now - recent.front() >= kWindow) recent.pop_front();
    if (recent.size() >= kBurst) return false;
    recent.push_back(now);
    return true;
  }
};

// The tab list, with the start page made in advance and full screen.
struct TabsState {
  std::vector<Tab> list;
  TabId active_tab = 0;
  std::optional<TabId> last_content_tab;
  TabId next_tab_id = 1;
  std::optional<Tab> spare_tab;  // a start page made in advance, hidden, not in the list
  std::optional<TimePoint> spare_deadline;
  bool fullscreen = false;
  TabId fullscreen_tab = 0;
  // URLs handed back to the engine once by the direct downloader.
  std::set<std::string> allow_once;
  // When the active tab's address is read again.
  TimePoint poll_at{};
  KeyRate page_keys;
  // Newest last, kept in memory only; ghost tabs are never put here.
  std::vector<ClosedTab> closed;
};

// The panel page asked for, with a counter so the page can tell a new
// request from one it already obeyed.
struct PanelRequest {
  std::string page = "menu";
  std::uint64_t seq = 0;
};

// A search in a page: the find box of its tab.
struct FindSession {
  std::string text;
  unsigned matches = 0;
};

struct FindState {
  std::map<TabId, FindSession> sessions;
};

// Zoom levels by host name for this run, and the level each tab's view
// has been given.
struct ZoomState {
  std::map<std::string, double> sites, ghost_sites;
  std::map<TabId, double> applied;
};

// The favourites list, and how its icons are fetched (a test puts a fake
// network here).
using SiteIconFetch = std::function<std::optional<IconBytes>(const std::string& url)>;
struct FavouritesState {
  Favs favs;
  // The start-up fetches wait until the first page is drawn.
  std::optional<TimePoint> icons_at;
  // Fetches that found nothing change nothing shown: the file keeps their
  // `tried` at the next save, or at this time, whichever comes first.
  std::optional<TimePoint> save_at;
  SiteIconFetch fetch;
};

struct LookState {
  bool is_dark = true;
  bool background_copy_running = false;
};

// The last import's summary, and the file it read, until the person keeps
// or deletes that file.
struct ImportResult {
  std::string msg;
  std::string file;
};

// The password vault, and when to empty the clipboard of a copied password.
struct VaultPart {
  VaultState session;
  std::optional<TimePoint> clipboard_clear_at;
  std::optional<ImportResult> import_result;
  // Logins in pages: the offer shown in the bar, the user name of a first
  // login step, the tab whose page asked to open the vault, and each tab's
  // pace of login messages.
  std::optional<LoginOffer> offer;
  std::optional<FirstStep> first_step;
  std::optional<TabId> unlock_from;
  std::map<TabId, KeyRate> login_rate;
};

struct Lifecycle {
  // Told in the bar once it is ready (where the data went, for one).
  std::vector<std::string> startup_notices;
  // A shell page has run (sent "ready"): the web engine works.
  bool shell_ready = false;
  // At start-up the bar is made once the first page has loaded, or at this
  // time at the latest: the page's process starts and loads alone.
  std::optional<TimePoint> bar_due;
  // Once the bar has started, what start-up freed goes back to the system.
  std::optional<TimePoint> trim_due;
  bool trimmed = false;
  bool restart = false;
  std::optional<TimePoint> quit_deadline;
  // Past this, the exit no longer waits for busy features.
  TimePoint quit_limit{};
};

struct AppState {
  Platform* platform = nullptr;
  ProxyPtr proxy;
  Workers workers;  // every background job; waited for at exit
  std::unique_ptr<Window> window;
  std::unique_ptr<WebContext> web;
  ShellView bar;
  std::optional<ShellView> side;
  std::optional<Popup> popup;
  // Last side snapshot sent; empty when none (the next one is sent).
  std::string side_cache;

  DataDir data_dir;
  Settings settings;
  PageCachePtr page_cache;
  std::string i18n_script;  // the localisation script put into every page

  // One member per feature.
  TabsState tabs;
  FindState find;
  ZoomState zoom;
  PanelRequest panel;
  LookState look;
  FavouritesState favourites;
  VaultPart vault;
  Lifecycle lifecycle;
  ErrorsState errors;
  GamesState games;
  CleanupState cleanup;
  AudioState audio;
  DownloadsState downloads;
  ExtensionsState extensions;
  BackupState backup;
  DefaultBrowserState default_browser;
  // The window is hidden from screen capture now.
  bool capture_excluded = false;
};

// Saves the settings file from the state's settings.
Result<void> save_settings(const AppState& s);

Tab* find_tab(AppState& s, TabId id);
Tab* active_tab(AppState& s);

}  // namespace vesk
