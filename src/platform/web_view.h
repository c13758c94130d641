#pragma once
// Web views and the web context they share.
#include <filesystem>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/extension_host.h"
#include "platform/types.h"
#include "util/result.h"

namespace vesk {

enum class ViewKind { Shell, Content, Panel, Popup };

// How a page asks for a link in a new tab: a script or target="_blank" and
// Ctrl+Shift+click bring it to the front; Ctrl+click and middle-click leave
// it behind the page.
enum class Opening { Foreground, Background };

// Handlers run on the UI thread; the core's handlers only post events.
struct ViewHandlers {
  std::function<void(std::string body)> on_message;
  // Returns true to let the navigation go. URLs are always in the core's
  // form (http://vesk.localhost/… for the program's own pages). Asked for
  // the top document only: frames inside a page get the engine's own
  // handling, so an embedded frame never moves or reports for the tab.
  std::function<bool(const std::string& url)> on_navigation;
  // The request itself is always denied; the core opens the URL if it wants.
  std::function<void(const std::string& url, Opening how)> on_new_window;
  std::function<void(std::string title)> on_title;
  std::function<void(bool started, std::string url)> on_load;
  std::function<void(bool on)> on_fullscreen;
  // The process that drew the view ended (crashed, ran out of memory or was
  // stopped); the view stays, empty, until it is loaded again.
  std::function<void()> on_process_gone;
  // After each load step and each move in the history.
  std::function<void(PageState)> on_page_state;
  // The matches of the last find() in the whole page.
  std::function<void(unsigned matches)> on_find;
  // The top document was committed (its content began to arrive).
  std::function<void(std::string url)> on_committed;
  // The top document could not be loaded. Loads that were stopped, replaced
  // or turned into downloads are not failures.
  std::function<void(LoadFailure failure)> on_load_failed;
  // A message of the password manager's script (ViewSpec::login_script),
  // from any frame. Page scripts cannot send these: that script runs in a
  // script world of its own, and only it can reach this handler.
  std::function<void(std::string body)> on_login_message;
};

// A file a page downloads, fetched by the engine. The core says where it
// goes (now or later: the engine waits for the answer) and reads how it
// goes; all on the UI thread.
struct EngineDownloadStatus {
  enum class State { InProgress, Completed, Interrupted };
  State state = State::InProgress;
  // Why it was interrupted, in the core's numbering (downloads/reasons.h).
  int reason = 0;
  std::uint64_t received = 0;
  std::uint64_t total = 0;  // 0: the engine does not know
  std::filesystem::path path;  // the file written; empty until known
};

class EngineDownload {
 public:
  virtual ~EngineDownload() = default;
  virtual std::string url() const = 0;
  virtual EngineDownloadStatus status() const = 0;
  // Where the file goes. A file already there is replaced: the core only
  // names files it reserved itself or that the person chose to replace.
  virtual bool set_destination(const std::filesystem::path& path) = 0;
  virtual void cancel() = 0;
  // Called when the download ends (completed or interrupted).
  virtual void on_change(std::function<void()> changed) = 0;
  // Started in a private tab's session.
  virtual bool private_session() const { return false; }
};

struct DownloadHandlers {
  // A download starts; `suggested_name` is the name the site proposes
  // (outside input). The engine shows nothing of its own: the core answers
  // with set_destination or cancel.
  std::function<void(std::shared_ptr<EngineDownload> download, const std::string& suggested_name)> on_start;
};

struct ViewSpec {
  ViewKind kind = ViewKind::Content;
  bool private_mode = false;         // ghost tabs: nothing kept after closing
  // A content view opening on one of the program's own pages (a start
  // page): such views share one web process until they go to a site, which
  // then gets a process of its own.
  bool own_page = false;
  std::string init_script;           // run at every main-frame document start
  // The password manager's script: run at every document start, in every
  // frame, in a script world apart from the page's (same DOM, separate
  // globals), where window.veskLogin.post(text) reaches on_login_message.
  std::string login_script;
  // The extension whose pages this view shows (its popup, options or
  // background page): the view then offers that extension's API to its
  // pages, and to no page of another origin.
  std::string extension;
  Rgb background;
  Rect bounds;
  bool visible = false;
  ViewHandlers handlers;
};

class View {
 public:
  virtual ~View() = default;
  virtual void load_url(const std::string& url) = 0;
  // An inline document; relative URLs resolve against base_url.
  virtual void load_html(const std::string& html, const std::string& base_url) = 0;
  virtual void set_bounds(const Rect& r) = 0;
  virtual Rect bounds() const = 0;
  // Showing a view also brings it in front of the others.
  virtual void set_visible(bool on) = 0;
  // Kept drawn behind every other view: a page prepared in advance is then
  // already rendered when it is brought to the front.
  virtual void set_visible_behind() = 0;
  virtual void set_background(Rgb colour) = 0;
  // Runs a script in the top document; results and errors are ignored.
  virtual void eval(const std::string& script) = 0;
  // The same in the password manager's script world of the top document.
  virtual void eval_login(const std::string& script) = 0;
  virtual std::string url() const = 0;
  virtual void focus() = 0;
  virtual void clear_browser_cache() = 0;
  // Low memory use for background tabs; a no-op where the engine has none.
  virtual void set_memory_low(bool low) = 0;

  virtual void go_back() = 0;
  virtual void go_forward() = 0;
  virtual void reload() = 0;
  virtual void stop() = 0;
  // Shows the developer tools, or hides them when they are shown.
  virtual void toggle_devtools() = 0;
  // Highlights every match of `text` and moves the current one by `step`
  // (1 next, -1 previous, 0 the first from the top); on_find tells the count.
  virtual void find(const std::string& text, int step) = 0;
  virtual void find_finish() = 0;
  // 1.0 is the page's own size.
  virtual void set_zoom(double level) = 0;
  // The system's print dialog for the page.
  virtual void print() = 0;
  // The back/forward history as opaque bytes ("" where the engine has
  // none), and a view given it back: true when it then loads its current
  // entry.
  virtual std::string session_state() const = 0;
  virtual bool restore_session_state(const std::string& state) = 0;
  // Shows an inline document in place of the page at `url` that failed to
  // load: the view's address stays `url`, so a reload tries the page again
  // and the history keeps its place.
  virtual void show_error_page(const std::string& html, const std::string& url) = 0;
  // Lets the certificate that failed for `url` through for that host, in
  // this view's session and for this run only (nothing is written), and
  // loads `url` again. Nothing happens unless `url` is the view's last
  // certificate failure.
  virtual void allow_certificate(const std::string& url) = 0;
};

using SchemeHandler = std::function<SchemeResponse(const SchemeRequest&)>;

class WebContext {
 public:
  virtual ~WebContext() = default;
  virtual Result<std::unique_ptr<View>> create_view(ViewSpec options) = 0;
  // Where pages fetch media the engine cannot play from the program's own
  // scheme (the background video); "" when the engine can.
  virtual std::string media_base_url() const = 0;
  // Downloads of every view, private ones included.
  virtual void set_download_handlers(DownloadHandlers handlers) = 0;
  // The engine can check downloaded files against a reputation service, and
  // the switch that turns it on or off for every content view.
  virtual bool has_reputation_check() const = 0;
  virtual void set_reputation_check(bool on) = 0;

  // What sites left in the normal session (never the private tabs'):
  // cookies, local and session storage, IndexedDB, service workers and their
  // caches, the page caches, HSTS. The names the engine keeps it under,
  // usually a site or a host; none when it could not tell. Answers on the UI
  // thread.
  virtual void list_site_data(std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
  // Removes all of it under these names, as last listed; true once the
  // engine confirms that it is gone. Answers on the UI thread.
  virtual void remove_site_data(const std::vector<std::string>& names, std::function<void(bool ok)> done) = 0;

  // The extensions running in every content view.
  virtual ExtensionHost& extensions() = 0;
};

}  // namespace vesk
