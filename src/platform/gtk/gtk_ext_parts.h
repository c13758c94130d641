#pragma once
// What the extension host keeps of each extension, view and message, shared
// by the files of its API areas.
#include <webkit/webkit.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "extensions/download_rules.h"
#include "extensions/extension_storage.h"
#include "platform/gtk/gtk_ext_alarms.h"
#include "platform/gtk/gtk_ext_notifications.h"
#include "platform/gtk/gtk_extensions.h"
#include "platform/gtk/user_scripts.h"

namespace vesk::gtk {

namespace ext_detail {

inline constexpr std::size_t kMaxCallBytes = std::size_t(16) << 20;
// Messages of one extension waiting for their answers, at most: one that
// sends in a loop to a receiver that never answers is refused past it, and
// the others keep working.
inline constexpr std::size_t kMaxWaitingMessages = 1000;
inline constexpr const char* kNoReceiver = "Could not establish connection. Receiving end does not exist.";
inline constexpr const char* kPortClosed = "The message port closed before a response was received.";
inline constexpr const char* kInvalidated = "Extension context invalidated.";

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

}  // namespace ext_detail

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
  bool background_waits = false;  // held back while the browser starts
  std::unique_ptr<ExtensionStorage> storage;
  bool running = false;  // its scripts are in pages and its background runs
  // storage.sync (its own file, kept on this machine) and storage.session
  // (memory only: gone at the next start).
  std::unique_ptr<ExtensionStorage> sync, session;
  guint save_timer = 0;  // a save of storage.local and .sync is due
  std::unique_ptr<ExtAlarms> alarms;
  std::unique_ptr<ExtNotifications> notifications;
  // runtime.onInstalled or onStartup, for the background once it runs.
  std::optional<std::pair<std::string, Json>> start_event;
  bool packed = true;  // from the store (an unpacked folder is not)
  bool menus_unsaved = false;  // its context menu items changed since last written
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
  GtkExtensionHost* host = nullptr;
  gulong commit_signal = 0;  // a new document: the old one's ports are closed
  unsigned documents = 0;    // documents committed so far
  bool committed = false;    // the load under way has committed its document
  // The page's selection as its last context menu opened (a page view's),
  // for the "%s" of menu titles; taken by the menu it is for.
  std::string selected;
  gulong selection_signal = 0;

  // The document a port end made now belongs to: an extension page still
  // loading gets what is delivered to it once its next document is there.
  unsigned document_for_delivery() const {
    return !page_of.empty() && !loaded && !committed ? documents + 1 : documents;
  }

  // Whether the view still shows its extension's pages: a page of another
  // origin loaded there gets none of that extension's traffic.
  bool shows_own_page() const {
    return page_of.empty() || ext_detail::view_uri(view).starts_with(ext_detail::origin_of(page_of));
  }
};

namespace ext_detail {

// A member of a call's arguments; null when there is none.
inline Json arg_of(const Json& args, const char* key) {
  return args.is_object() && args.contains(key) ? args[key] : Json();
}

// A call's answer: the value as JSON text, made in the caller's context.
inline void answer(WebKitScriptMessageReply* to, JSCContext* ctx, const Json& value) {
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  GObjectPtr<JSCValue> v(jsc_value_new_string(ctx, text.c_str()));
  webkit_script_message_reply_return_value(to, v.get());
}

inline void run_in(WebKitWebView* view, const std::string& world, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, world.empty() ? nullptr : world.c_str(), nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace ext_detail

// One message handler of one extension in one view.
struct GtkExtensionHost::Link {
  GtkExtensionHost* host = nullptr;
  Attached* attached = nullptr;
  std::string id;
  gulong signal = 0;
};

// A port's channel: the end that opened it and the ends that took it, each
// a view and the world it runs in there ("" for an extension page).
struct GtkExtensionHost::Channel {
  struct End {
    Attached* at = nullptr;
    std::string world;
    unsigned document = 0;  // of the view's documents, the one it lives in
    bool same_place(const End& o) const { return at == o.at && world == o.world; }
  };
  std::string id;  // the extension: only its ends post on it
  End opener;
  std::vector<End> takers;
};

// A message waiting for its answer: only the views it went to, in the
// world it went to, may give it.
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

// A download as extensions last heard of it, and when it started and ended.
struct GtkExtensionHost::DownloadSeen {
  Json item;
  DownloadTimes times;
};

struct GtkExtensionHost::Pending {
  WebKitScriptMessageReply* reply = nullptr;
  GObjectPtr<JSCContext> ctx;        // the sender's call: its answer's value is made there
  std::string id;                    // the extension whose message it is
  const Attached* from = nullptr;
  std::vector<const Attached*> to;   // the receivers that have not answered yet
  ~Pending() {
    if (reply) webkit_script_message_reply_unref(reply);
  }
};

}  // namespace vesk::gtk
