#pragma once
// The host's own parts, shared by its files (the API areas beside
// gtk_extensions.cpp): a running extension, a view it serves, a message
// handler in a view, and how a script reaches a view's world.
#include <webkit/webkit.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "extensions/extension_storage.h"
#include "platform/gtk/gtk_extensions.h"
#include "platform/gtk/user_scripts.h"

namespace vesk::gtk {

inline std::string world_of(const std::string& id) { return "vesk-ext-" + id; }
inline std::string handler_of(const std::string& id) { return "veskext_" + id; }
inline std::string origin_of(const std::string& id) { return extension_page_url(id, ""); }

inline std::string view_uri(WebKitWebView* v) {
  const char* u = v ? webkit_web_view_get_uri(v) : nullptr;
  return u ? u : "";
}

inline std::string receive_script(const Json& d) {
  return "window.__veskExtReceive && window.__veskExtReceive(" + json_for_script(d) + ");";
}

// One running extension.
struct GtkExtensionHost::Extension {
  ExtensionLoad load;
  Json manifest;
  Json messages;
  // What it puts in pages: the API first, then its content scripts; the
  // styles the engine places by itself.
  std::vector<UserScriptPtr> scripts;
  std::vector<UserStylePtr> styles;
  std::unique_ptr<View> background;
  std::unique_ptr<ExtensionStorage> storage;
  bool running = false;  // its scripts are in pages and its background runs
};

// One view the host serves: a page view (content scripts of every
// extension) or a view of one extension's pages.
struct GtkExtensionHost::Attached {
  WebKitWebView* view = nullptr;
  GObjectPtr<WebKitUserContentManager> ucm;
  std::string page_of;  // the extension whose pages it shows; empty for a page view
  unsigned serial = 0;  // the tab id extensions see
  std::vector<std::unique_ptr<Link>> links;
  // An extension page takes messages once its document has loaded (its
  // listeners are in place then); until that, they wait here in order.
  bool loaded = false;
  std::vector<std::pair<std::string, std::string>> waiting;  // world, script
  gulong load_signal = 0;

  // Whether the view still shows its extension's pages: a page of another
  // origin loaded there gets none of that extension's traffic.
  bool shows_own_page() const { return page_of.empty() || view_uri(view).starts_with(origin_of(page_of)); }
};

// One message handler of one extension in one view.
struct GtkExtensionHost::Link {
  GtkExtensionHost* host = nullptr;
  Attached* attached = nullptr;
  std::string id;
  gulong signal = 0;
};

// A page view as extensions know it: whether it was announced to them
// (tabs.onCreated) and the engine's signals it is followed by.
struct GtkExtensionHost::TabSeen {
  Attached* attached = nullptr;
  bool announced = false;
  std::vector<gulong> signals;
};

// An extension's button as it set it: for every tab, and for some tabs.
struct GtkExtensionHost::Action {
  Json all = Json::object();
  std::map<unsigned, Json> tabs;
  ActionLook shown;  // what the bar was last told
};

inline void run_in(WebKitWebView* view, const std::string& world, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, world.empty() ? nullptr : world.c_str(), nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace vesk::gtk
