/*
 * Runs extensions inside WebKit views: it injects their scripts, serves their files under their
 * own scheme and answers the API calls the scripts make. add() builds an Extension and links it to
 * the page views already attached, while attach_content() links a new page view to the enabled
 * extensions, so either may come first. Script calls arrive through on_call() in call(), which
 * answers from storage or sends a message on to other views with deliver(). Such a message stays
 * in pending_ until runtime.respond calls with its rid settle it.
 */
#include "platform/gtk/gtk_extensions.h"

#include <system_error>
#include <utility>

#include "extensions/content_scripts.h"
#include "extensions/ext_files.h"
#include "extensions/extension_pages.h"
#include "extensions/manifest.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_platform.h"
#include "util/embedded.h"
#include "util/files.h"

namespace vesk::gtk {

namespace {

namespace fs = std::filesystem;

// storage.local holds at most this much, as the API promises its callers.
constexpr std::size_t kStorageQuota = 10485760;
// 16 << 20 is 16777216 bytes; call() refuses a longer body before parsing it.
constexpr std::size_t kMaxCallBytes = std::size_t(16) << 20;
constexpr const char* kNoReceiver = "Could not establish connection. Receiving end does not exist.";

// The content scripts, their message handler and the scripts run by deliver() must all use this
// same world name, or they would not see each other's objects.
std::string world_of(const std::string& id) { return "vesk-ext-" + id; }
std::string handler_of(const std::string& id) { return "veskext_" + id; }
std::string origin_of(const std::string& id) { return extension_page_url(id, ""); }

std::string view_uri(WebKitWebView* v) {
  const char* u = v ? webkit_web_view_get_uri(v) : nullptr;
  return u ? u : "";
}

// Owns the one reference that creating a user script returns. Copying is off because two owners
// would unref it twice.
struct UserScriptRef {
  WebKitUserScript* script = nullptr;
  explicit UserScriptRef(WebKitUserScript* s) : script(s) {}
  UserScriptRef(const UserScriptRef&) = delete;
  UserScriptRef& operator=(const UserScriptRef&) = delete;
  ~UserScriptRef() { webkit_user_script_unref(script); }
};

// Answers the request from memory. g_bytes_new copies the body, so it may go away on return, and
// the response takes over the headers, which is why they are not freed here.
void respond(WebKitURISchemeRequest* request, int status, const std::string& type, std::string body,
             bool cross_origin) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (cross_origin) soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Null becomes an empty string, anything else JSON text. The replace handler puts a substitute for
// invalid UTF-8, where the default one would throw.
std::string reply_text(const Json& value) {
  return value.is_null() ? "" : value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void reply_value(WebKitScriptMessageReply* reply, JSCContext* ctx, const Json& value) {
  GObjectPtr<JSCValue> v(jsc_value_new_string(ctx, reply_text(value).c_str()));
  webkit_script_message_reply_return_value(reply, v.get());
}

}  // namespace

// One running extension.
struct GtkExtensionHost::Extension {
  ExtensionLoad load;
  Json manifest;
  Json messages;
  std::vector<std::unique_ptr<UserScriptRef>> scripts;  // the API first, then the content scripts
  std::unique_ptr<View> background;
  Json storage;  // storage.local, read at the first use
  // Set at the first use even if the file is missing or unreadable, so the file is read at most
  // once per load of the extension.
  bool storage_read = false;
};

// One view the host serves: a page view (content scripts of every
// extension) or a view of one extension's pages.
struct GtkExtensionHost::Attached {
  // Not owned. deliver() runs scripts in it, so detach() has to come before the view is destroyed.
  WebKitWebView* view = nullptr;
  GObjectPtr<WebKitUserContentManager> ucm;
  std::string page_of;  // the extension whose pages it shows; empty for a page view
  unsigned serial = 0;  // the tab id extensions see
  std::vector<std::unique_ptr<Link>> links;
  // An extension page takes messages once its document has loaded (its
  // listeners are in place then); until that, they wait here in order.
  bool loaded = false;
  std::vector<std::pair<std::string, std::string>> waiting;  // world, script
  // Stays 0 for a page view, since only attach_page() connects it.
  gulong load_signal = 0;
};

namespace {

// An empty world name means the page's main world, where an extension's own pages have their API.
// No result is collected.
void run_in(WebKitWebView* view, const std::string& world, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, world.empty() ? nullptr : world.c_str(), nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace

// One message handler of one extension in one view.
struct GtkExtensionHost::Link {
  // A Link is the user data of its signal handler, so the handler must be disconnected before the
  // Link is freed. host and attached are plain back pointers.
  GtkExtensionHost* host = nullptr;
  Attached* attached = nullptr;
  std::string id;
  gulong signal = 0;
};

// A message waiting for its answer.
struct GtkExtensionHost::Pending {
  WebKitScriptMessageReply* reply = nullptr;
  GObjectPtr<JSCContext> ctx;
  // Views that have not yet declined to answer; at zero the sender gets a null value.
  unsigned waiting = 0;
  ~Pending() {
    if (reply) webkit_script_message_reply_unref(reply);
  }
};

namespace {

// The extension API for one of its worlds: "content" (its content scripts)
// or "page" (its own pages).
std::string api_script(const GtkExtensionHost::Extension& e, const char* context) {
  // Wraps the embedded API source in a function and calls it at once with the extension's details
  // as a JSON argument, so that argument does not become a global of the world.
  const std::string& id = e.load.id;
  Json info = {{"id", id}, {"handler", handler_of(id)}, {"manifest", e.manifest}, {"messages", e.messages},
               {"ui", e.load.languages.empty() ? "en" : e.load.languages[0]}, {"context", context}};
  return "(function (__veskExtInfo) {\n" + std::string(embedded("extension_api.js")) + "\n})(" +
         info.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
}

}  // namespace

GtkExtensionHost::GtkExtensionHost(WebKitWebContext* context, ViewMaker make_view)
    : context_(context), make_view_(std::move(make_view)) {
  // The scheme callback gets this as its data, so the host must be alive whenever a request of the
  // scheme comes in.
  webkit_web_context_register_uri_scheme(context_, kExtensionScheme,
      [](WebKitURISchemeRequest* r, gpointer self) { static_cast<GtkExtensionHost*>(self)->serve(r); }, this,
      nullptr);
  WebKitSecurityManager* sm = webkit_web_context_get_security_manager(context_);
  // Without the secure mark, https pages would treat extension files as mixed content; the CORS
  // mark lets pages fetch them across origins.
  webkit_security_manager_register_uri_scheme_as_secure(sm, kExtensionScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, kExtensionScheme);
}

GtkExtensionHost::~GtkExtensionHost() {
  for (auto& [id, e] : extensions_) e->background.reset();
  for (auto& a : attached_)
    for (auto& e : extensions_) unlink(*e.second, *a);
  pending_.clear();
}

Result<std::string> GtkExtensionHost::add(const ExtensionLoad& load) {
  // Loading an id again replaces the old extension. As this runs first, a missing manifest leaves
  // the id not loaded at all.
  remove(load.id);
  auto manifest = read_manifest(load.dir / "manifest.json");
  if (!manifest || !manifest->is_object()) return fail("manifest.json manquant");
  auto e = std::make_unique<Extension>();
  e->load = load;
  e->manifest = std::move(*manifest);
  std::vector<std::string> langs = load.languages;
  // The regional names go after the whole given list: "pt", "fr" becomes pt, fr, pt_BR, then the
  // manifest's default locale, then en.
  for (const std::string& l : load.languages) {
    if (l == "pt") langs.push_back("pt_BR");
    if (l == "zh") langs.push_back("zh_CN");
  }
  langs.push_back(default_locale_of(e->manifest));
  langs.push_back("en");
  e->messages = read_messages(load.dir, langs);

  std::vector<ContentScript> content = read_content_scripts(e->manifest);
  if (!content.empty()) {
    std::string api = api_script(*e, "content");
    std::string world = world_of(load.id);
    // The API goes in first, in all frames and at document start, so that it is in place before
    // any content script that relies on it.
    e->scripts.push_back(std::make_unique<UserScriptRef>(webkit_user_script_new_for_world(
        api.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        world.c_str(), nullptr, nullptr)));
    for (const ContentScript& cs : content) {
      auto frames = cs.all_frames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
      auto add_file = [&](const std::string& file, bool css) {
        auto source = content_script_source(cs, load.dir, file, css, load.sites);
        if (!source) return;
        // Styles go in at document start whatever run_at says; scripts do so only for
        // DocumentStart, and other values run at document end. A file without a source is skipped
        // and the rest still load.
        auto when = css || cs.run_at == RunAt::DocumentStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                                                             : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END;
        e->scripts.push_back(std::make_unique<UserScriptRef>(
            webkit_user_script_new_for_world(source->c_str(), frames, when, world.c_str(), nullptr, nullptr)));
      };
      for (const std::string& f : cs.css) add_file(f, true);
      for (const std::string& f : cs.js) add_file(f, false);
    }
  }
  // The object lives on the heap, so this reference stays good after the pointer moves into the
  // map. It is stored before start_background(), so a view attached while being made can find its
  // extension.
  Extension& added = *e;
  extensions_[load.id] = std::move(e);
  if (load.enabled) {
    for (auto& a : attached_)
      if (a->page_of.empty()) link(added, *a);
    start_background(added);
  }
  return load.id;
}

// Does nothing for an unknown id or a state already set. The scripts and messages built by add()
// stay in the Extension, so switching it on again reads no manifest or script files.
void GtkExtensionHost::enable(const std::string& id, bool on) {
  auto it = extensions_.find(id);
  if (it == extensions_.end() || it->second->load.enabled == on) return;
  Extension& e = *it->second;
  e.load.enabled = on;
  if (on) {
    for (auto& a : attached_)
      if (a->page_of.empty()) link(e, *a);
    start_background(e);
  } else {
    e.background.reset();
    for (auto& a : attached_)
      if (a->page_of.empty()) unlink(e, *a);
  }
}

void GtkExtensionHost::remove(const std::string& id) {
  auto it = extensions_.find(id);
  if (it == extensions_.end()) return;
  // The background and the links go before the erase, because unlink() needs the extension's
  // scripts to take them out of each view.
  it->second->background.reset();
  for (auto& a : attached_)
    if (a->page_of.empty()) unlink(*it->second, *a);
  extensions_.erase(it);
}

// Opens the background page in a hidden view of 1 by 1. With no such page, no view maker or a
// failed view, the extension runs on without one.
void GtkExtensionHost::start_background(Extension& e) {
  auto page = background_page_path(e.manifest);
  if (!page || !make_view_) return;
  ViewSpec options;
  options.kind = ViewKind::Popup;
  options.extension = e.load.id;
  options.visible = false;
  options.bounds = {0, 0, 1, 1};
  auto view = make_view_(std::move(options));
  if (!view) return;
  (*view)->load_url(extension_page_url(e.load.id, *page));
  e.background = std::move(*view);
}

void GtkExtensionHost::attach_content(WebKitWebView* view, WebKitUserContentManager* ucm) {
  auto a = std::make_unique<Attached>();
  a->view = view;
  a->ucm = GObjectPtr<WebKitUserContentManager>::ref(ucm);
  // The serial comes from a counter shared with extension pages, so the tab ids of page views may
  // have gaps.
  a->serial = next_serial_++;
  for (auto& [id, e] : extensions_)
    if (e->load.enabled) link(*e, *a);
  attached_.push_back(std::move(a));
}

void GtkExtensionHost::attach_page(const std::string& id, WebKitWebView* view, WebKitUserContentManager* ucm) {
  auto a = std::make_unique<Attached>();
  a->view = view;
  a->ucm = GObjectPtr<WebKitUserContentManager>::ref(ucm);
  a->page_of = id;
  a->serial = next_serial_++;
  // The handler gets the raw Attached pointer, which stays valid when the unique_ptr moves into
  // attached_, because the object itself does not move.
  a->load_signal = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent ev,
                                                                          gpointer p) {
    auto* to = static_cast<Attached*>(p);
    if (ev == WEBKIT_LOAD_STARTED) to->loaded = false;
    if (ev != WEBKIT_LOAD_FINISHED) return;
    to->loaded = true;
    // The queue is emptied before its scripts run, so a later load does not run them again.
    for (const auto& [world, script] : std::exchange(to->waiting, {})) run_in(v, world, script);
  }), a.get());
  auto it = extensions_.find(id);
  if (it != extensions_.end()) {
    Extension& e = *it->second;
    // An extension page gets its API in the main world and the top frame only. If the id is not in
    // extensions_ by now, the view is attached without an API or a handler.
    std::string api = api_script(e, "page");
    WebKitUserScript* s = webkit_user_script_new(api.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, s);
    webkit_user_script_unref(s);
    auto l = std::make_unique<Link>(Link{this, a.get(), id, 0});
    std::string name = handler_of(id);
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, name.c_str(), nullptr);
    l->signal = g_signal_connect(ucm, ("script-message-with-reply-received::" + name).c_str(),
                                 G_CALLBACK(on_call), l.get());
    a->links.push_back(std::move(l));
  }
  attached_.push_back(std::move(a));
}

void GtkExtensionHost::detach(WebKitWebView* view) {
  auto it = std::find_if(attached_.begin(), attached_.end(), [&](auto& a) { return a->view == view; });
  if (it == attached_.end()) return;
  // Both kinds of handler point into this Attached, so they are disconnected before the erase
  // frees it.
  for (auto& l : (*it)->links) g_signal_handler_disconnect((*it)->ucm.get(), l->signal);
  if ((*it)->load_signal) g_signal_handler_disconnect(view, (*it)->load_signal);
  attached_.erase(it);
}

void GtkExtensionHost::link(Extension& e, Attached& a) {
  // An extension without content scripts gets no handler in page views, so tabs.sendMessage finds
  // no receiver for it there.
  if (e.scripts.empty()) return;
  for (auto& l : a.links)
    if (l->id == e.load.id) return;
  std::string world = world_of(e.load.id), name = handler_of(e.load.id);
  for (auto& s : e.scripts) webkit_user_content_manager_add_script(a.ucm.get(), s->script);
  webkit_user_content_manager_register_script_message_handler_with_reply(a.ucm.get(), name.c_str(), world.c_str());
  auto l = std::make_unique<Link>(Link{this, &a, e.load.id, 0});
  l->signal = g_signal_connect(a.ucm.get(), ("script-message-with-reply-received::" + name).c_str(),
                               G_CALLBACK(on_call), l.get());
  a.links.push_back(std::move(l));
}

void GtkExtensionHost::unlink(Extension& e, Attached& a) {
  // The Link records that the scripts were added, so a view without one is left alone.
  auto it = std::find_if(a.links.begin(), a.links.end(), [&](auto& l) { return l->id == e.load.id; });
  if (it == a.links.end()) return;
  g_signal_handler_disconnect(a.ucm.get(), (*it)->signal);
  a.links.erase(it);
  for (auto& s : e.scripts) webkit_user_content_manager_remove_script(a.ucm.get(), s->script);
  std::string world = world_of(e.load.id), name = handler_of(e.load.id);
  webkit_user_content_manager_unregister_script_message_handler(a.ucm.get(), name.c_str(), world.c_str());
}

void GtkExtensionHost::serve(WebKitURISchemeRequest* request) {
  // The encoded flag keeps the percent escapes, so the path is decoded exactly once below:
  // /icons/a%20b.png ends as "icons/a b.png". A path that cannot be unescaped becomes empty.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  std::string host = uri && g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  char* decoded = uri ? g_uri_unescape_string(g_uri_get_path(uri), nullptr) : nullptr;
  std::string path = decoded ? decoded : "";
  g_free(decoded);
  if (uri) g_uri_unref(uri);
  while (path.starts_with('/')) path.erase(0, 1);

  auto it = extensions_.find(host);
  if (it == extensions_.end() || !it->second->load.enabled)
    return respond(request, 404, "text/plain", "", false);
  Extension& e = *it->second;
  // The extension's own pages load anything of it; another page only what
  // the extension lists as web-accessible for that page.
  std::string page = view_uri(webkit_uri_scheme_request_get_web_view(request));
  bool own = page.starts_with(origin_of(host));
  // A refused file gets the same 404 as a missing one, so a page cannot tell the two apart from
  // the answer.
  if (!own && !is_web_accessible(e.manifest, path, page)) return respond(request, 404, "text/plain", "", false);
  // The background page is made from the manifest; if that gives none, the path is looked up as an
  // ordinary file.
  if (path == kBackgroundPage) {
    if (auto html = background_page_html(e.manifest)) return respond(request, 200, "text/html; charset=utf-8", *html, false);
  }
  auto file = resolve_extension_file(e.load.dir, path);
  auto bytes = file ? read_file(*file, std::size_t(256) << 20) : std::nullopt;
  if (!bytes) return respond(request, 404, "text/plain", "", false);
  // Only a page outside the extension gets the cross-origin header.
  respond(request, 200, extension_file_type(path), std::move(*bytes), !own);
}

gboolean GtkExtensionHost::on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer data) {
  auto* l = static_cast<Link*>(data);
  // Anything but a string is passed on as an empty body.
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  std::string body = text ? text : "";
  g_free(text);
  // TRUE tells WebKit the reply is taken care of, even if call() keeps it for a later answer.
  l->host->call(*l, body, reply);
  return TRUE;
}

// The body is an object with the method in "m" and its arguments in "a", such as
// {"m":"storage.get","a":{"keys":"x"}}. The checks come first; then one branch answers the reply,
// or send_message() keeps it until a receiver responds.
void GtkExtensionHost::call(Link& from, const std::string& body, WebKitScriptMessageReply* reply) {
  auto fail_with = [&](const char* message) { webkit_script_message_reply_return_error_message(reply, message); };
  auto it = extensions_.find(from.id);
  if (it == extensions_.end() || !it->second->load.enabled) return fail_with("Extension context invalidated.");
  Extension& e = *it->second;
  // An extension page's handler lives in its pages' main world: a view that
  // went elsewhere is no longer that extension.
  if (!from.attached->page_of.empty() && !view_uri(from.attached->view).starts_with(origin_of(from.id)))
    return fail_with("Extension context invalidated.");
  if (body.size() > kMaxCallBytes) return fail_with("Message too large.");
  auto msg = parse_json(body);
  // Indexing a missing key yields null, so a call without "m" fails the string test, and one
  // without "a" gets null arguments.
  if (!msg || !msg->is_object() || !(*msg)["m"].is_string()) return fail_with("Invalid call.");
  std::string method = (*msg)["m"].get<std::string>();
  Json args = (*msg)["a"];
  auto done = [&](const Json& v) {
    GObjectPtr<JSCContext> c(jsc_context_new());
    reply_value(reply, c.get(), v);
  };
  // The flag is set before the read, so a missing, oversized or damaged file counts as empty
  // storage and is not tried again.
  auto read_storage = [&] {
    if (e.storage_read) return;
    e.storage_read = true;
    auto text = read_file(e.load.storage_file, kStorageQuota * 2);
    auto parsed = text ? parse_json(*text) : std::nullopt;
    e.storage = parsed && parsed->is_object() ? *parsed : Json::object();
  };
  // A string gives one key, an array its string elements, an object its member names; anything
  // else gives no keys.
  auto keys_of = [](const Json& k) {
    std::vector<std::string> out;
    if (k.is_string()) out.push_back(k.get<std::string>());
    if (k.is_array())
      for (const Json& v : k)
        if (v.is_string()) out.push_back(v.get<std::string>());
    if (k.is_object())
      for (auto i = k.begin(); i != k.end(); ++i) out.push_back(i.key());
    return out;
  };

  if (method == "runtime.sendMessage") {
    return send_message(from, args, reply, std::nullopt);
  }
  if (method == "tabs.sendMessage") {
    // Only an extension's own page may address a tab; a content script gets the same error as for
    // a missing receiver.
    if (from.attached->page_of.empty() || !args.is_object() || !args["tab"].is_number_unsigned())
      return fail_with(kNoReceiver);
    return send_message(from, args, reply, args["tab"].get<unsigned>());
  }
  if (method == "runtime.respond") {
    if (!args.is_object() || !args["rid"].is_number_unsigned()) return done(nullptr);
    auto p = pending_.find(args["rid"].get<std::uint64_t>());
    if (p == pending_.end()) return done(nullptr);
    bool none = args.contains("none") && args["none"] == true;
    // The first real answer settles the message at once, and later ones find no entry. A "none"
    // only counts down: with three receivers, two of them leave waiting at 1, and a third sends
    // null to the sender.
    if (!none || --p->second->waiting == 0) {
      Json value = none ? Json() : args["value"];
      reply_value(p->second->reply, p->second->ctx.get(), Json{{"v", value}});
      pending_.erase(p);
    }
    return done(nullptr);
  }
  if (method == "storage.get") {
    read_storage();
    Json k = args.is_object() ? args["keys"] : Json();
    Json out = Json::object();
    // Null keys return the whole storage. With an object, its values are defaults: asking
    // {"a":1,"b":2} when only a is stored, as 5, returns {"a":5,"b":2}. Missing keys named by a
    // string or an array are left out.
    if (k.is_null()) out = e.storage;
    for (const std::string& key : keys_of(k))
      if (e.storage.contains(key)) out[key] = e.storage[key];
      else if (k.is_object()) out[key] = k[key];
    return done(out);
  }
  if (method == "storage.set" || method == "storage.remove" || method == "storage.clear") {
    read_storage();
    // Changes are made on a copy, so a refused quota or a failed write leaves the storage in
    // memory as it was.
    Json next = e.storage, changes = Json::object();
    if (method == "storage.set") {
      Json items = args.is_object() ? args["items"] : Json();
      if (!items.is_object()) return fail_with("storage.set wants an object.");
      for (auto i = items.begin(); i != items.end(); ++i) {
        // oldValue appears only if the key existed. Setting the same value again still counts as a
        // change.
        Json change = {{"newValue", *i}};
        if (next.contains(i.key())) change["oldValue"] = next[i.key()];
        next[i.key()] = *i;
        changes[i.key()] = change;
      }
    } else {
      std::vector<std::string> keys = method == "storage.clear" ? keys_of(next) : keys_of(args.is_object() ? args["keys"] : Json());
      for (const std::string& key : keys)
        if (next.contains(key)) {
          changes[key] = {{"oldValue", next[key]}};
          next.erase(key);
        }
    }
    // The quota covers the whole serialized storage, names and punctuation included, not just the
    // new items.
    std::string text = next.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > kStorageQuota) return fail_with("QUOTA_BYTES quota exceeded");
    std::error_code ec;
    fs::create_directories(e.load.storage_file.parent_path(), ec);
    if (!write_file_atomic(e.load.storage_file, text)) return fail_with("Storage could not be written.");
    // Memory follows the file only after a successful write; the caller is then answered before
    // the views hear of the change.
    e.storage = std::move(next);
    done(nullptr);
    if (!changes.empty()) storage_changed(e, changes);
    return;
  }
  if (method == "runtime.openOptionsPage") return done(nullptr);
  fail_with(("Unsupported: " + method).c_str());
}

// Only an extension page still loading makes a script wait; page views run it at once.
void GtkExtensionHost::deliver(Attached& to, const std::string& world, const std::string& script) {
  if (!to.page_of.empty() && !to.loaded) to.waiting.emplace_back(world, script);
  else run_in(to.view, world, script);
}

// With a tab, the target is the page view with that serial, if this extension is linked there.
// Without one, the targets are the extension's other pages, never the sender itself.
void GtkExtensionHost::send_message(Link& from, const Json& args, WebKitScriptMessageReply* reply,
                                    std::optional<unsigned> tab) {
  const std::string& id = from.id;
  std::vector<std::pair<Attached*, std::string>> targets;  // view, world
  for (auto& a : attached_) {
    if (tab) {
      if (a->page_of.empty() && a->serial == *tab)
        for (auto& l : a->links)
          if (l->id == id) targets.emplace_back(a.get(), world_of(id));
    } else if (a->page_of == id && a.get() != from.attached) {
      targets.emplace_back(a.get(), "");
    }
  }
  if (targets.empty()) return webkit_script_message_reply_return_error_message(reply, kNoReceiver);
  std::uint64_t rid = next_request_++;
  auto p = std::make_unique<Pending>();
  // The answer comes after on_call() has returned, so the reply needs a reference of its own,
  // which ~Pending drops.
  p->reply = webkit_script_message_reply_ref(reply);
  p->ctx = GObjectPtr<JSCContext>(jsc_context_new());
  p->waiting = static_cast<unsigned>(targets.size());
  // Stored before any delivery, so the entry is there when a receiver answers with its rid.
  pending_[rid] = std::move(p);
  std::string url = view_uri(from.attached->view);
  Json sender = {{"id", id}, {"url", url}};
  // Only a message from a page view carries a tab; its absence shows that an extension page sent
  // it.
  if (from.attached->page_of.empty()) sender["tab"] = {{"id", from.attached->serial}, {"url", url}}, sender["frameId"] = 0;
  Json d = {{"kind", "message"}, {"rid", rid}, {"message", args.is_object() ? args["message"] : Json()},
            {"sender", sender}};
  // The test before the call makes the script do nothing in a document that has no receiver
  // function.
  std::string script = "window.__veskExtReceive && window.__veskExtReceive(" +
                       d.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
  for (auto& [view, world] : targets) deliver(*view, world, script);
}

void GtkExtensionHost::storage_changed(Extension& e, const Json& changes) {
  Json d = {{"kind", "changed"}, {"area", "local"}, {"changes", changes}};
  std::string script = "window.__veskExtReceive && window.__veskExtReceive(" +
                       d.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
  // The view that made the change is told too, along with each other page of the extension and
  // each page view linked to it.
  for (auto& a : attached_) {
    if (a->page_of == e.load.id) deliver(*a, "", script);
    else if (a->page_of.empty())
      for (auto& l : a->links)
        if (l->id == e.load.id) deliver(*a, world_of(e.load.id), script);
  }
}

}  // namespace vesk::gtk
