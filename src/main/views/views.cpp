/*
 * Makes the views of the window: the bar and side shells, the content view of each tab and the
 * settings panel. Each function fills a ViewSpec, hands it to the engine, then loads the first
 * page and returns the view for the caller to store. The handlers run inside the engine's
 * callbacks, so they post events through the proxy and leave the work to the event loop; only the
 * navigation handlers also answer on the spot, because the engine needs a yes or no.
 */
#include "main/views/views.h"

#include "main/app/geometry.h"
#include "main/app/layout.h"
#include "main/extensions/ext_runtime.h"
#include "main/pages/scripts.h"
#include "main/pages/templates.h"
#include "main/server/internal_urls.h"
#include "downloads/file_link.h"
#include "main/views/navigation_rules.h"
#include "main/pages/internal_pages.h"
#include "main/state/snapshots.h"
#include "settings/i18n/language.h"
#include "settings/i18n/page_script.h"
#include "settings/palette.h"

namespace vesk {

Result<ShellView> create_shell_view(AppState& s, const std::string& mode) {
  Palette p = palette_of(s.settings);
  Size client = s.window->client_size();
  ViewSpec options;
  options.kind = ViewKind::Shell;
  options.background = p.frame;
  // Any mode other than "side" gets the bar's place.
  options.bounds = mode == "side" ? side_rect(client) : bar_rect(client);
  options.visible = true;
  ProxyPtr proxy = s.proxy;
  options.handlers.on_message = [proxy](std::string body) { proxy->post(ShellMessage{std::move(body)}); };
  options.handlers.on_navigation = [](const std::string& url) { return shell_allows_navigation(url); };
  // A shell page's request for a new window is dropped.
  options.handlers.on_new_window = [](const std::string&, Opening) {};
  // The empty tab id tells web_process_gone that it was the bar and not a tab. The side view
  // installs no such handler.
  if (mode == "bar")
    options.handlers.on_process_gone = [proxy] { proxy->post(WebProcessGone{std::nullopt}); };
  auto view = s.web->create_view(std::move(options));
  if (!view) return fail(view.error());
  (*view)->load_html(render_shell(mode, p.theme, s.i18n_script), std::string(kInternalOrigin));
  return ShellView{std::move(*view), mode};
}

void set_side_view(AppState& s, bool on) {
  if (on && !s.side) {
    // If the view cannot be made, `s.side` stays empty and the layout below runs without it.
    if (auto v = create_shell_view(s, "side")) s.side = std::move(*v);
  } else if (!on) {
    s.side.reset();
  }
  layout(s);
}

Result<std::unique_ptr<View>> create_content_view(AppState& s, TabId tab, const std::string& url,
                                                  bool private_mode, const std::string& history) {
  Palette p = palette_of(s.settings);
  ViewSpec options;
  options.kind = ViewKind::Content;
  options.private_mode = private_mode;
  // A view that starts from a saved history does not count as the program's own page, whatever its
  // address.
  options.own_page = is_internal_url(url) && history.empty();
  options.init_script = bridge_script();
  // Nothing of a ghost tab's logins is seen, offered or filled.
  if (!private_mode) options.login_script = login_script();
  // An extension's own page in a tab (its options page) has its API there.
  if (!private_mode) options.extension = extension_of_page(s, url);
  options.background = p.page_bg;
  options.bounds = content_rect(s.window->client_size(), side_column(s), false);
  // Hidden at first: select_tab shows it, or create_spare_tab puts it behind the active tab.
  options.visible = false;
  ProxyPtr proxy = s.proxy;
  // A plain pointer kept by the navigation handler, so the AppState must outlive the view.
  AppState* state = &s;
  options.handlers.on_message = [proxy, tab](std::string body) {
    proxy->post(PageMessage{tab, std::move(body)});
  };
  options.handlers.on_login_message = [proxy, tab](std::string body) {
    proxy->post(LoginMessage{tab, std::move(body)});
  };
  // Runs on the UI thread inside the engine's callback; it reads the
  // allow-once set (owned by the UI thread) and posts what happened.
  options.handlers.on_navigation = [proxy, tab, state](const std::string& u) {
    if (is_file_link(u)) {
      // Erasing is both the test and the use of the permission. A link not in the set gives 0, so
      // it is reported and stopped; one that was allowed gives 1, goes ahead, and is stopped again
      // the next time.
      if (state->tabs.allow_once.erase(u) == 0) {
        proxy->post(FileLinkIntercepted{tab, u});
        return false;
      }
    }
    proxy->post(NavigationStarting{tab, u});
    return true;
  };
  options.handlers.on_new_window = [proxy, tab](const std::string& u, Opening how) {
    proxy->post(OpenInNewTab{u, tab, how == Opening::Background});
  };
  options.handlers.on_page_state = [proxy, tab](PageState st) { proxy->post(PageStateChanged{tab, st}); };
  options.handlers.on_find = [proxy, tab](unsigned n) { proxy->post(FindCounted{tab, n}); };
  options.handlers.on_title = [proxy, tab](std::string t) { proxy->post(TitleChanged{tab, std::move(t)}); };
  options.handlers.on_load = [proxy, tab](bool started, std::string u) {
    proxy->post(PageLoad{tab, started, std::move(u)});
  };
  options.handlers.on_fullscreen = [proxy, tab](bool on) { proxy->post(FullScreenChanged{tab, on}); };
  options.handlers.on_process_gone = [proxy, tab] { proxy->post(WebProcessGone{tab}); };
  options.handlers.on_committed = [proxy, tab](std::string u) {
    proxy->post(PageCommitted{tab, std::move(u)});
  };
  options.handlers.on_load_failed = [proxy, tab](LoadFailure f) { proxy->post(LoadFailed{tab, std::move(f)}); };
  auto view = s.web->create_view(std::move(options));
  if (!view) return view;
  // The address is loaded when there is no history or when restoring it fails. After a successful
  // restore, loading it too would start a second navigation.
  if (history.empty() || !(*view)->restore_session_state(history)) (*view)->load_url(url);
  return view;
}

void rebuild_bar_for_language(AppState& s) {
  // The order matters: the script is made from the active language, and create_shell_view writes
  // `s.i18n_script` into each page it renders.
  set_active_language(resolve_language(s.settings.lang));
  s.i18n_script = localisation_script();
  // The old bar is replaced only once the new one exists, so a failure leaves the window with its
  // bar.
  if (auto bar = create_shell_view(s, "bar")) s.bar = std::move(*bar);
  if (s.side) {
    s.side.reset();
    if (auto side = create_shell_view(s, "side")) s.side = std::move(*side);
    // push_side_state skips a text equal to the last one sent. The new page has received nothing,
    // so without this it could stay empty.
    forget_side_cache(s);
  }
  layout(s);
  render_internal_pages(s, true);
  // The panel keeps its tab and view and only loads its page again.
  for (auto& t : s.tabs.list)
    if (t.is_panel && t.view) t.view->eval("location.reload()");
}

Result<std::unique_ptr<View>> create_panel_view(AppState& s) {
  Palette p = palette_of(s.settings);
  ViewSpec options;
  options.kind = ViewKind::Panel;
  options.background = p.page_bg;
  options.bounds = content_rect(s.window->client_size(), side_column(s), false);
  options.visible = false;
  ProxyPtr proxy = s.proxy;
  // The panel posts the same kind of message as the bar and side views, with no tab id.
  options.handlers.on_message = [proxy](std::string body) { proxy->post(ShellMessage{std::move(body)}); };
  options.handlers.on_navigation = [proxy](const std::string& u) {
    switch (panel_navigation(u)) {
      case PanelNavigation::Allow:
        return true;
      case PanelNavigation::OpenInNewTab:
        // The link opens in a tab of its own and the panel stays where it is. No source tab is
        // given, so open_link's rules for an opener do not come from the panel.
        proxy->post(OpenInNewTab{u});
        return false;
      case PanelNavigation::Cancel:
        return false;
    }
    return false;
  };
  options.handlers.on_new_window = [proxy](const std::string& u, Opening) { proxy->post(OpenInNewTab{u}); };
  auto view = s.web->create_view(std::move(options));
  if (!view) return view;
  (*view)->load_url(std::string(kPanelUrl));
  return view;
}

}  // namespace vesk
