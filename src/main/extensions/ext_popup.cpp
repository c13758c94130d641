/*
 * Shows one extension popup at a time, in its own web view, and opens an extension's options page
 * in a tab. Both entry points check the id against the extensions folder, take the page to show
 * from the cached installed list, and build its address from the engine's id in the live map. The
 * popup gets the active tab's context through its init script, and its messages come back through
 * the proxy with the popup's sequence number.
 */
#include "main/extensions/ext_popup.h"

#include "extensions/installed.h"
#include "extensions/manifest.h"
#include "main/app/geometry.h"
#include "main/extensions/ext_runtime.h"
#include "main/extensions/ext_tabs.h"
#include "main/ipc/toast.h"
#include "main/pages/scripts.h"
#include "main/server/internal_urls.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"
#include "settings/i18n/language.h"
#include "settings/palette.h"

namespace vesk {

namespace {

// Returns a copy, so the result stays usable after forget_installed empties the cached list.
std::optional<ExtensionInfo> installed_info(AppState& s, const std::string& id) {
  for (const ExtensionInfo& e : installed_extensions(s))
    if (e.id == id) return e;
  return std::nullopt;
}

// What the popup knows of the tab it opens over: its address and title, and
// the id extensions know it by (tabs.query for the active tab, messages to
// it) when the engine runs their scripts there.
std::string tab_context(AppState& s) {
  // With no active tab, a blank address or one of the browser's own pages, the popup is told of a
  // new tab page, so an internal address is not handed to the extension.
  Tab* t = active_tab(s);
  std::string url = t ? t->url : "", title = t ? t->title : "";
  if (url.empty() || url == "about:blank" || is_internal_url(url)) {
    url = "chrome://newtab/";
    title = "Nouvel onglet";
  }
  OrderedJson tab = {{"url", url}, {"title", title}};
  if (t && t->view)
    if (auto id = s.web->extensions().tab_id(*t->view)) tab["id"] = *id;
  return json_for_script(tab);
}

// Reads the manifest from disk at each call; one that cannot be read or is not an object counts as
// having no action.
bool has_action(const ExtensionInfo& info) {
  auto manifest = read_manifest(info.dir / "manifest.json");
  return manifest && manifest->is_object() && (manifest->contains("action") || manifest->contains("browser_action") ||
                                                 manifest->contains("page_action"));
}

}  // namespace

void toggle_popup(AppState& s, const std::string& id, std::optional<double> anchor_x) {
  if (!is_installed_id(s, id)) return;
  if (s.popup && s.popup->extension == id) return close_popup(s);
  TimePoint now = s.platform->loop().now();
  // A popup that closed less than 400 ms ago is not reopened by its own button, and the mark is
  // used up: closed at 0 ms, a click at 300 ms does nothing, another at 350 ms opens it.
  if (s.extensions.last_closed && s.extensions.last_closed->first == id &&
      now - s.extensions.last_closed->second < kPopupReopenGuard) {
    s.extensions.last_closed.reset();
    return;
  }
  close_popup(s);
  // Leaves the panel before tab_context reads the active tab below, so the popup is told of a page
  // and not of the panel.
  if (Tab* t = active_tab(s); t && t->is_panel && s.tabs.last_content_tab)
    select_tab(s, *s.tabs.last_content_tab, false);
  auto info = installed_info(s, id);
  if (!info) return;
  // A popup set at run time wins over the installed one, even when it is empty: the click then
  // goes to the extension if it has an action, and otherwise falls back to the options page.
  std::string popup = info->popup;
  if (const ActionLook* look = action_look(s, id); look && look->popup) popup = *look->popup;
  std::string page = !popup.empty() ? popup : info->options;
  auto live = s.extensions.live.find(id);
  if (live == s.extensions.live.end()) return toast(s, "Extension pas encore chargée");
  // A button without popup tells its extension it was clicked.
  if (popup.empty() && has_action(*info)) return s.web->extensions().action_clicked(id);
  if (page.empty()) return toast(s, "Cette extension n'a pas de menu");
  // The grant goes with a real popup; an options page shown in its place does not get it.
  if (!popup.empty()) s.web->extensions().grant_active_tab(id);

  // Each popup has its own number, so a message still queued from an earlier popup can be told
  // from one of the current popup.
  std::uint64_t seq = ++s.extensions.popup_seq;
  ViewSpec options;
  options.kind = ViewKind::Popup;
  options.extension = id;
  options.init_script = popup_script(tab_context(s));
  options.background = palette_of(s.settings).page_bg;
  options.bounds = popup_rect(s.window->client_size(), anchor_x, std::nullopt);
  options.visible = true;
  ProxyPtr proxy = s.proxy;
  options.handlers.on_message = [proxy, seq](std::string body) { proxy->post(PopupMessage{seq, std::move(body)}); };
  auto view = s.web->create_view(std::move(options));
  if (!view) return toast(s, "Impossible d'ouvrir l'extension : " + view.error());
  (*view)->load_url(extension_page_url(live->second, page));
  s.popup = Popup{std::move(*view), seq, anchor_x, std::nullopt, now, id};
  push_bar_state(s);
}

void open_options_page(AppState& s, const std::string& id) {
  if (!is_installed_id(s, id)) return;
  auto info = installed_info(s, id);
  if (!info) return;
  // The reverse preference of toggle_popup: the options page first, the popup's page when there is
  // none.
  std::string page = !info->options.empty() ? info->options : info->popup;
  auto live = s.extensions.live.find(id);
  if (live == s.extensions.live.end() || page.empty()) return toast(s, "Cette extension n'a pas cette page");
  close_popup(s);
  open_url(s, extension_page_url(live->second, page), false);
}

}  // namespace vesk
