// Messages from content tabs (the bridge script and the start page) and from
// the extension popup. A sender is trusted only as far as its own tab: its
// URL and flags are looked up here, never taken from the message.
#include "main/app/feature.h"
#include "main/app/layout.h"
#include "main/errors/errors_feature.h"
#include "main/extensions/ext_popup.h"
#include "main/ipc/args.h"
#include "main/ipc/dispatch.h"
#include "main/server/internal_urls.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"

namespace vesk {

namespace {

bool is_start_page_message(std::string_view t) {
  return t == "home.add" || t == "home.edit" || t == "home.move" || t == "home.remove" ||
         t == "dflt.yes" || t == "dflt.no";
}

bool usable_popup_url(const std::string& url) {
  return url.starts_with("https://") || url.starts_with("http://") ||
         url.starts_with("chrome-extension://");
}

}  // namespace

void handle_page_message(AppState& s, TabId tab_id, std::string_view body) {
  IpcMessage m = decode_message(IpcMessage::Kind::Page, tab_id, body);
  Tab* tab = find_tab(s, tab_id);
  if (m.name == "key") {
    // Only the page the person is looking at has the keyboard, and even it
    // gets a person's pace: a page can't open or close tabs in a loop.
    if (!tab || tab->id != s.tabs.active_tab || tab->is_panel) return;
    if (!s.tabs.page_keys.allow(s.platform->loop().now())) return;
    key_action(s, text_arg(m.body, "a"));
    return;
  }
  if (!tab) return;
  if (m.name == "icon") {
    std::string icon = text_arg(m.body, "d");
    if (tab->is_panel || !is_usable_icon(icon) || icon == tab->icon) return;
    tab->icon = std::move(icon);
    push_bar_state(s);
    return;
  }
  if (m.name.starts_with("cert.")) {
    handle_error_page_message(s, *tab, m);
    return;
  }
  if (is_start_page_message(m.name)) {
    if (!tab->url.starts_with(kInternalOrigin)) return;
    // The feature that claims it acts (the tiles; the default-browser
    // question once it exists).
    if (CommandHandler h = find_command(m.name)) h(s, m);
    return;
  }
  // login, loginuser, fillreq, fillpick and unlock are heard only from the
  // password manager's own script world (LoginMessage): from the page's
  // world, where any page script could send them, they are ignored.
}

void handle_popup_message(AppState& s, std::uint64_t popup_id, std::string_view body) {
  if (!s.popup || s.popup->id != popup_id) return;
  std::string name;
  Json args;
  if (body == "close") {
    name = "close";
  } else {
    IpcMessage m = decode_message(IpcMessage::Kind::Popup, static_cast<std::uint32_t>(popup_id), body);
    name = m.name;
    args = std::move(m.body);
  }
  if (name == "close") {
    close_popup(s);
  } else if (name == "size") {
    if (!args.is_object()) return;
    auto num = [&](const char* k) {
      return args.contains(k) && args[k].is_number() ? args[k].get<double>() : 0.0;
    };
    double w = num("w"), h = num("h");
    if (w >= 1 && h >= 1) apply_popup_size(s, {w, h});
  } else if (name == "nav") {
    std::string url = text_arg(args, "url");
    Tab* t = active_tab(s);
    if (usable_popup_url(url) && t && t->view) t->view->load_url(url);
  } else if (name == "open") {
    std::string url = text_arg(args, "url");
    if (usable_popup_url(url)) open_url(s, url, false);
  } else if (name == "reload") {
    eval_in_active_tab(s, "location.reload()");
  } else if (name == "options") {
    std::string id = s.popup->extension;
    close_popup(s);
    open_options_page(s, id);
  }
}

}  // namespace vesk
