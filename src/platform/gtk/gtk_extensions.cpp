/*
 * Runs browser extensions on top of WebKit views: it loads them, puts their content scripts into
 * tabs, serves their files and answers their API calls. Tabs and an extension's own pages are both
 * kept in attached_; a link ties an extension to a view and routes its script messages through
 * on_call to call(), which picks the handler. Messages between an extension's contexts wait in
 * pending_ until respond() or answers_gone() settles them. Signals, links and pending messages
 * hold plain pointers to the attached entries, so a view must be detached before it goes away.
 */
#include "platform/gtk/gtk_extensions.h"

#include <algorithm>
#include <utility>

#include "extensions/api_permissions.h"
#include "extensions/commands.h"
#include "extensions/content_scripts.h"
#include "extensions/ext_files.h"
#include "extensions/extension_pages.h"
#include "extensions/extension_storage.h"
#include "extensions/manifest.h"
#include "platform/gtk/gtk_ext_parts.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/scheme_answer.h"
#include "platform/gtk/user_scripts.h"
#include "util/embedded.h"
#include "util/files.h"
#include "util/media_types.h"

namespace vesk::gtk {

using namespace ext_detail;

namespace {

void answer(WebKitURISchemeRequest* request, int status, const std::string& type, const std::string& body,
            bool cross_origin) {
  // The type is declared binding with nosniff, so the engine does not guess another from the
  // bytes. The cross-origin header is added for files that another site's page was allowed to
  // load, and lets its scripts read them.
  std::vector<std::pair<std::string, std::string>> headers = {{"Content-Type", type},
                                                              {"X-Content-Type-Options", "nosniff"}};
  if (cross_origin) headers.emplace_back("Access-Control-Allow-Origin", "*");
  finish_scheme_request(request, status, headers, body);
}

// Dynamic rules and switched rule sets are kept beside the extension's storage.
std::filesystem::path dnr_rules_file(const ExtensionLoad& load) {
  // For storage kept in data/abc.json by the extension "abc", this gives data/abc.rules.json.
  return load.storage_file.parent_path() / (load.id + ".rules.json");
}

// The extension API for one of its worlds: "content" (its content scripts)
// or "page" (its own pages).
std::string api_script(const GtkExtensionHost::Extension& e, const char* context) {
  const std::string& id = e.load.id;
  // Handed to the API script as the argument of a wrapping function, so the script gets its facts
  // without leaving a global behind. The handler name is the one that link or attach_page
  // registers, which is how calls find their way back.
  Json info = {{"id", id}, {"handler", handler_of(id)}, {"manifest", e.manifest}, {"messages", e.messages},
               {"ui", e.load.language.empty() ? "en" : e.load.language}, {"context", context},
               {"background", background_page_path(e.manifest).value_or("")}};
  return "(function (__veskExtInfo) {\n" + std::string(embedded("extension_api.js")) + "\n})(" +
         json_for_script(info) + ");";
}

}  // namespace

GtkExtensionHost::GtkExtensionHost(WebKitWebContext* context, ViewMaker make_view, std::filesystem::path filter_dir)
    : context_(context), make_view_(std::move(make_view)), rules_(std::make_unique<ExtensionRules>(std::move(filter_dir))) {
  webkit_web_context_register_uri_scheme(context_, kExtensionScheme,
      [](WebKitURISchemeRequest* r, gpointer self) { static_cast<GtkExtensionHost*>(self)->serve(r); }, this,
      nullptr);
  WebKitSecurityManager* sm = webkit_web_context_get_security_manager(context_);
  // Registered as secure, so that files of the scheme are not blocked as mixed content inside
  // https pages, and as CORS-enabled, so that cross-origin requests to it can be made at all.
  webkit_security_manager_register_uri_scheme_as_secure(sm, kExtensionScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, kExtensionScheme);
  // A click may come long after the notification was shown, so the extension is looked up again by
  // id and must still be running.
  ExtNotifications::on_click([this](const std::string& id, const std::string& notification) {
    auto it = extensions_.find(id);
    if (it != extensions_.end() && it->second->running)
      fire_event(*it->second, "notifications.onClicked", Json::array({notification}));
  });
}

GtkExtensionHost::~GtkExtensionHost() {
  // The click handler captures this host, so it goes first.
  ExtNotifications::on_click(nullptr);
  for (auto& [id, e] : extensions_) save_storage(*e);
  // Without a tab list, show_action and the tab calls return at once, so nothing below reaches
  // back into the core.
  tabs_ = nullptr;
  downloads_ = nullptr;
  // Disconnected directly and not through unwatch_tab, which would send tabs.onRemoved to
  // extensions that are being shut down.
  for (auto& [n, t] : seen_)
    for (gulong g : t->signals) g_signal_handler_disconnect(t->attached->view, g);
  seen_.clear();
  // Done before attached_ is walked, so that a detach() set off by a closing background view
  // cannot change the list under the loop.
  for (auto& [id, e] : extensions_) e->background.reset();
  // The views may outlive the host: nothing of it may be called from them.
  for (auto& a : attached_) {
    if (a->load_signal) g_signal_handler_disconnect(a->view, a->load_signal);
    if (a->commit_signal) g_signal_handler_disconnect(a->view, a->commit_signal);
    // An extension's own page just loses its handlers. A tab lives on with its content manager, so
    // unlink also takes the extension's scripts, styles and handlers out of it.
    if (!a->page_of.empty())
      for (auto& l : a->links) g_signal_handler_disconnect(a->ucm.get(), l->signal);
    else
      for (auto& e : extensions_) unlink(*e.second, *a);
  }
  pending_.clear();
}

Result<std::string> GtkExtensionHost::add(const ExtensionLoad& load) {
  // An earlier load of the same id is stopped and saved first, before new storage objects are made
  // on its files. It also means that when the new manifest cannot be read, the id is left with no
  // extension at all.
  remove(load.id);
  auto manifest = read_manifest(load.dir / "manifest.json");
  if (!manifest || !manifest->is_object()) return fail("manifest.json manquant");
  auto e = std::make_unique<Extension>();
  e->load = load;
  e->manifest = std::move(*manifest);
  e->messages = read_messages(load.dir, message_languages(e->manifest, load.language));
  e->storage = std::make_unique<ExtensionStorage>(load.storage_file);
  // An empty storage path stays empty for the sync area, instead of becoming a file name made from
  // nothing.
  fs::path sync_file = load.storage_file.empty() ? fs::path() : extension_side_file(load.storage_file, "sync");
  e->sync = std::make_unique<ExtensionStorage>(sync_file, kSyncQuota);
  e->storage->write_later();
  e->sync->write_later();
  // The session area has no file behind it, and enable() replaces it with an empty one when the
  // extension is switched off.
  e->session = std::make_unique<ExtensionStorage>(fs::path(), kSessionQuota);
  prepare_start(*e);
  load_menus(*e);
  // Stored before enable(), which finds the extension by its id.
  extensions_[load.id] = std::move(e);
  if (load.enabled) enable(load.id, true);
  return load.id;
}

// Its content scripts and styles, made anew each time it is switched on:
// the engine does not take back a script object it was once given.
void GtkExtensionHost::build_content(Extension& e) {
  e.scripts.clear();
  e.styles.clear();
  std::vector<ContentScript> content = read_content_scripts(e.manifest);
  // With no content scripts the API script is left out too, so e.scripts stays empty and link()
  // leaves the tabs untouched.
  if (content.empty()) return;
  std::string world = world_of(e.load.id);
  // First in the list, and link() adds scripts in list order, so the extension's content scripts
  // find the API already set up in their world.
  e.scripts.push_back(make_user_script(api_script(e, "content"), {.world = world.c_str(), .all_frames = true}));
  for (const ContentScript& cs : content) {
    ContentPlan plan = plan_content_script(cs, e.load.sites);
    if (plan.nowhere) continue;
    ScriptPlace place{.world = world.c_str(), .all_frames = cs.all_frames, .allow = plan.allow, .block = plan.block};
    for (const std::string& f : cs.css) {
      // A file that cannot be read is skipped and the others still go in.
      auto css = content_file(e.load.dir, f);
      if (!css) continue;
      // When the engine's allow and block lists cannot express the match, the plan asks for a
      // guard. A style sheet cannot run a test, so it then goes in as a script that does.
      if (plan.guard) e.scripts.push_back(make_user_script(guarded_style(cs, e.load.sites, *css), place));
      else e.styles.push_back(make_user_style(*css, place));
    }
    // Set after the style loop, so guarded styles keep the early place and do not wait for the
    // document's end. Every run_at other than document start is treated as the end.
    place.at_end = cs.run_at != RunAt::DocumentStart;
    for (const std::string& f : cs.js) {
      auto js = content_file(e.load.dir, f);
      if (!js) continue;
      e.scripts.push_back(make_user_script(plan.guard ? guarded_script(cs, e.load.sites, *js) : *js + "\n", place));
      // about:blank and srcdoc frames have no address of their own the
      // engine's lists could match: the script goes in every frame, behind
      // a guard that judges the frame's parent.
      if (cs.match_about_blank && cs.all_frames)
        e.scripts.push_back(make_user_script(about_blank_script(cs, e.load.sites, *js),
                                             {.world = world.c_str(), .all_frames = true, .at_end = place.at_end}));
    }
  }
}

void GtkExtensionHost::enable(const std::string& id, bool on) {
  auto it = extensions_.find(id);
  if (it == extensions_.end()) return;
  Extension& e = *it->second;
  e.load.enabled = on;
  // Compared with running and not with load.enabled, because add() has already copied enabled =
  // true when it calls here for the first time.
  if (e.running == on) return;
  e.running = on;
  if (on) {
    // Must come before link(), which adds the scripts built here. Views that show an extension's
    // own page are passed over, since content scripts belong in tabs.
    build_content(e);
    for (auto& a : attached_)
      if (a->page_of.empty()) link(e, *a);
    if (backgrounds_held_) e.background_waits = true;
    else start_background(e);
    start_alarms(e);
    rules_->start(id, e.load.dir, e.manifest, dnr_rules_file(e.load), e.load.sites);
    watch_cookies(false);
    show_action(e);  // a page action its patterns hide in the active tab
  } else {
    // Saved while the stores are still whole; this also cancels a delayed save.
    save_storage(e);
    rules_->stop(id);
    active_tabs_.forget(id);
    e.alarms.reset();
    e.notifications.reset();
    e.session = std::make_unique<ExtensionStorage>(fs::path(), kSessionQuota);
    e.background.reset();
    e.background_waits = false;
    // The scripts are cleared only after this loop: unlink() hands the very same objects back to
    // the engine to have them removed.
    for (auto& a : attached_)
      if (a->page_of.empty()) unlink(e, *a);
    e.scripts.clear();
    e.styles.clear();
  }
}

void GtkExtensionHost::remove(const std::string& id) {
  auto it = extensions_.find(id);
  if (it == extensions_.end()) return;
  enable(id, false);
  // For an extension already switched off, enable() returns early without saving, so it is done
  // here as well.
  save_storage(*it->second);
  rules_->forget(id);
  // Its own pages still open (a popup, an options tab) answer nothing more.
  for (auto& a : attached_)
    if (a->page_of == id) answers_gone(*a, id);
  actions_.erase(id);
  menus_.erase(id);
  extensions_.erase(it);
}

std::optional<unsigned> GtkExtensionHost::tab_id(View& view) {
  WebKitWebView* web = engine_view_of(view);
  // The serial is the tab id used throughout the extension API. A view showing an extension's own
  // page is not a tab and gets none.
  for (auto& a : attached_)
    if (a->view == web && a->page_of.empty()) return a->serial;
  return std::nullopt;
}

void GtkExtensionHost::hold_backgrounds(bool held) {
  backgrounds_held_ = held;
  if (held) return;
  for (auto& [id, e] : extensions_)
    if (e->background_waits) start_background(*e);
}

// A background still held back is woken by what is sent to it (a message,
// a port, an event): it takes it once its document has loaded.
void GtkExtensionHost::wake_background(const std::string& id) {
  auto it = extensions_.find(id);
  if (it != extensions_.end() && it->second->background_waits) start_background(*it->second);
}

void GtkExtensionHost::start_background(Extension& e) {
  // Cleared before anything can fail, so one attempt is made and a later wake does not start a
  // second background.
  e.background_waits = false;
  auto page = background_page_path(e.manifest);
  if (!page || !make_view_) return;
  ViewSpec options;
  // An ordinary view, hidden and one pixel in size: the background page needs a document to run in
  // but is not meant to be seen.
  options.kind = ViewKind::Popup;
  options.extension = e.load.id;
  options.visible = false;
  options.bounds = {0, 0, 1, 1};
  auto view = make_view_(std::move(options));
  if (!view) return;
  (*view)->load_url(extension_page_url(e.load.id, *page));
  e.background = std::move(*view);
  // Its page is attached now: the event waits there until it has loaded.
  if (auto start = std::exchange(e.start_event, std::nullopt)) {
    WebKitWebView* web = engine_view_of(*e.background);
    for (auto& a : attached_)
      if (a->view == web)
        deliver(*a, "", receive_script({{"kind", "event"}, {"name", start->first},
                                        {"args", start->second.is_null() ? Json::array() : Json::array({start->second})}}));
  }
}

void GtkExtensionHost::attach_content(WebKitWebView* view, WebKitUserContentManager* ucm) {
  auto a = std::make_unique<Attached>();
  a->view = view;
  a->ucm = GObjectPtr<WebKitUserContentManager>::ref(ucm);
  // Counts up and is not reused, so the id of a closed tab does not come to mean another one.
  a->serial = next_serial_++;
  a->host = this;
  a->commit_signal = g_signal_connect(view, "load-changed", G_CALLBACK(on_commit), a.get());
  for (auto& [id, e] : extensions_)
    if (e->load.enabled) link(*e, *a);
  rules_->attach(ucm);
  watch_selection(*a);
  watch_tab(*a);
  // Moved in last, yet the pointers given out above stay good: the vector moves the owner, not the
  // object itself.
  attached_.push_back(std::move(a));
}

void GtkExtensionHost::attach_page(const std::string& id, WebKitWebView* view, WebKitUserContentManager* ucm) {
  auto a = std::make_unique<Attached>();
  a->view = view;
  a->ucm = GObjectPtr<WebKitUserContentManager>::ref(ucm);
  a->page_of = id;
  a->serial = next_serial_++;
  a->host = this;
  a->commit_signal = g_signal_connect(view, "load-changed", G_CALLBACK(on_commit), a.get());
  a->load_signal = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent ev,
                                                                          gpointer p) {
    auto* to = static_cast<Attached*>(p);
    // A new load makes the page unready again, so what arrives meanwhile is queued for the next
    // document and not run in the one that is leaving.
    if (ev == WEBKIT_LOAD_STARTED) to->loaded = false;
    if (ev != WEBKIT_LOAD_FINISHED) return;
    to->loaded = true;
    // The queue is emptied before the check below. If the view has gone to a foreign page, the
    // queued scripts are dropped and do not run there.
    auto waiting = std::exchange(to->waiting, {});
    if (!to->shows_own_page()) return;
    for (const auto& [world, script] : waiting) run_in(v, world, script);
  }), a.get());
  auto it = extensions_.find(id);
  if (it != extensions_.end()) {
    Extension& e = *it->second;
    // Only in the extension's own documents: another page the view goes
    // to never sees the API.
    add_user_script(ucm, api_script(e, "page"), {.allow = {origin_of(id) + "*"}});
    auto l = std::make_unique<Link>(Link{this, a.get(), id, 0});
    std::string name = handler_of(id);
    // A null world means the page's main world, where the extension's own pages run. In tabs,
    // link() uses the extension's separate world instead.
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, name.c_str(), nullptr);
    l->signal = g_signal_connect(ucm, ("script-message-with-reply-received::" + name).c_str(),
                                 G_CALLBACK(on_call), l.get());
    a->links.push_back(std::move(l));
  }
  attached_.push_back(std::move(a));
}

void GtkExtensionHost::detach(WebKitWebView* view) {
  // A view that is not attached is ignored, so a second call does no harm.
  auto it = std::find_if(attached_.begin(), attached_.end(), [&](auto& a) { return a->view == view; });
  if (it == attached_.end()) return;
  for (auto& l : (*it)->links) g_signal_handler_disconnect((*it)->ucm.get(), l->signal);
  if ((*it)->load_signal) g_signal_handler_disconnect(view, (*it)->load_signal);
  if ((*it)->commit_signal) g_signal_handler_disconnect(view, (*it)->commit_signal);
  // This and the two calls after it still need the attached entry, which is erased at the very
  // end. The empty id in answers_gone stands for all extensions.
  unwatch_tab(view);
  unwatch_selection(**it);
  answers_gone(**it, "");
  if ((*it)->page_of.empty()) rules_->detach((*it)->ucm.get());
  attached_.erase(it);
}

void GtkExtensionHost::link(Extension& e, Attached& a) {
  // An extension without content scripts gets no link, and so no messages or events in tabs
  // either.
  if (e.scripts.empty()) return;
  // Both attach_content and enable() call this. The check keeps the scripts from being added twice
  // and run twice.
  for (auto& l : a.links)
    if (l->id == e.load.id) return;
  std::string world = world_of(e.load.id), name = handler_of(e.load.id);
  for (auto& s : e.scripts) webkit_user_content_manager_add_script(a.ucm.get(), s.get());
  for (auto& s : e.styles) webkit_user_content_manager_add_style_sheet(a.ucm.get(), s.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(a.ucm.get(), name.c_str(), world.c_str());
  auto l = std::make_unique<Link>(Link{this, &a, e.load.id, 0});
  l->signal = g_signal_connect(a.ucm.get(), ("script-message-with-reply-received::" + name).c_str(),
                               G_CALLBACK(on_call), l.get());
  a.links.push_back(std::move(l));
}

void GtkExtensionHost::unlink(Extension& e, Attached& a) {
  auto it = std::find_if(a.links.begin(), a.links.end(), [&](auto& l) { return l->id == e.load.id; });
  // No link means nothing was added to this view, so there is nothing to take back.
  if (it == a.links.end()) return;
  g_signal_handler_disconnect(a.ucm.get(), (*it)->signal);
  // The signal is disconnected before the link it points to is freed.
  a.links.erase(it);
  for (auto& s : e.scripts) webkit_user_content_manager_remove_script(a.ucm.get(), s.get());
  for (auto& s : e.styles) webkit_user_content_manager_remove_style_sheet(a.ucm.get(), s.get());
  std::string world = world_of(e.load.id), name = handler_of(e.load.id);
  webkit_user_content_manager_unregister_script_message_handler(a.ucm.get(), name.c_str(), world.c_str());
  // Callers still waiting on this view for the extension get an error instead of waiting forever.
  answers_gone(a, e.load.id);
}

void GtkExtensionHost::serve(WebKitURISchemeRequest* request) {
  // Parsed with the escapes kept and decoded once afterwards, so an escaped character cannot
  // change how the address is split. In an address with host "abc" and path "/img/a%20b.png", the
  // extension is "abc" and the file "img/a b.png". An address that does not parse gives an empty
  // host.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  std::string host = uri && g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  char* decoded = uri ? g_uri_unescape_string(g_uri_get_path(uri), nullptr) : nullptr;
  std::string path = decoded ? decoded : "";
  g_free(decoded);
  if (uri) g_uri_unref(uri);
  while (path.starts_with('/')) path.erase(0, 1);

  auto it = extensions_.find(host);
  if (it == extensions_.end() || !it->second->load.enabled) return answer(request, 404, "text/plain", "", false);
  Extension& e = *it->second;
  // The extension's own pages load anything of it; another page only what
  // the extension lists as web-accessible for that page.
  std::string page = view_uri(webkit_uri_scheme_request_get_web_view(request));
  bool own = page.starts_with(origin_of(host));
  // Answered with the same empty 404 as a file that does not exist.
  if (!own && !is_web_accessible(e.manifest, path, page)) return answer(request, 404, "text/plain", "", false);
  // The page is made from the manifest; when there is none to make, the name is looked up as an
  // ordinary file.
  if (path == kBackgroundPage) {
    if (auto html = background_page_html(e.manifest)) return answer(request, 200, "text/html; charset=utf-8", *html, false);
  }
  auto file = resolve_extension_file(e.load.dir, path);
  // Files above 256 MiB (268,435,456 bytes) are not read and are answered as not found.
  auto bytes = file ? read_file(*file, std::size_t(256) << 20) : std::nullopt;
  if (!bytes) return answer(request, 404, "text/plain", "", false);
  answer(request, 200, std::string(served_type_of(path)), *bytes, !own);
}

gboolean GtkExtensionHost::on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer data) {
  auto* l = static_cast<Link*>(data);
  // A value that is not a string becomes an empty body, which call() refuses as invalid.
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  std::string body = text ? text : "";
  g_free(text);
  // Every value of the answer is made in the context the call came in.
  l->host->call(*l, body, jsc_value_get_context(value), reply);
  // TRUE tells the engine that the reply is handled, even when it is sent later from a held
  // reference.
  return TRUE;
}

void GtkExtensionHost::reply(WebKitScriptMessageReply* to, JSCContext* ctx, const Json& value) {
  // Null goes out as an empty string, which differs from {"v": null}, an answer whose value is
  // null. Invalid UTF-8 is replaced, where the default dump would throw.
  std::string text = value.is_null() ? "" : value.dump(-1, ' ', false, Json::error_handler_t::replace);
  GObjectPtr<JSCValue> v(jsc_value_new_string(ctx, text.c_str()));
  webkit_script_message_reply_return_value(to, v.get());
}

void GtkExtensionHost::call(Link& from, const std::string& body, JSCContext* ctx, WebKitScriptMessageReply* reply_to) {
  auto fail_with = [&](const char* message) { webkit_script_message_reply_return_error_message(reply_to, message); };
  auto it = extensions_.find(from.id);
  // Looked up on each call, since a page or content script can outlast the extension that put it
  // there.
  if (it == extensions_.end() || !it->second->load.enabled) return fail_with(kInvalidated);
  Extension& e = *it->second;
  // An extension page's handler lives in its pages' main world: a view that
  // went elsewhere is no longer that extension.
  if (!from.attached->shows_own_page()) return fail_with(kInvalidated);
  // Tested before parsing, so an oversized text costs no parsing work.
  if (body.size() > kMaxCallBytes) return fail_with("Message too large.");
  auto msg = parse_json(body);
  if (!msg || !msg->is_object() || !(*msg)["m"].is_string()) return fail_with("Invalid call.");
  std::string method = (*msg)["m"].get<std::string>();
  // A call without arguments gives null here, so the handlers must test the type before they read
  // a key.
  Json args = (*msg)["a"];

  // Messaging is settled before the permission check below. Without a tab id the message goes to
  // the extension's own pages.
  if (method == "runtime.sendMessage") return send_message(from, args, ctx, reply_to, std::nullopt);
  if (method == "tabs.sendMessage") {
    // Content scripts cannot write to tabs: they get the same error as when nobody listens.
    if (from.attached->page_of.empty() || !args.is_object() || !args["tab"].is_number_unsigned())
      return fail_with(kNoReceiver);
    return send_message(from, args, ctx, reply_to, args["tab"].get<unsigned>());
  }
  if (method == "runtime.respond") {
    respond(from, args);
    return reply(reply_to, ctx, nullptr);
  }
  if (auto refused = call_refusal(e.manifest, method)) return fail_with(refused->c_str());
  if (method.starts_with("storage.")) {
    // storage.session is for the extension's own pages, as Chrome keeps it by default.
    if (from.attached->page_of.empty() && args.is_object() && args.value("area", Json()) == "session")
      return fail_with("Access to storage is not allowed from this context.");
    return storage_call(e, method, args, ctx, reply_to);
  }
  if (method.starts_with("declarativeNetRequest.")) {
    // Only from the extension's own pages, as the API is only there.
    if (from.attached->page_of.empty()) return fail_with(("Unsupported: " + method).c_str());
    auto answer_of = rules_->call(e.load.id, method, args);
    if (!answer_of) return fail_with(answer_of.error().c_str());
    return reply(reply_to, ctx, *answer_of);
  }
  // A true result means the call was taken and its reply dealt with, so nothing more may be sent
  // here.
  if (more_call(e, from, method, args, ctx, reply_to)) return;
  if (method.starts_with("tabs.") || method.starts_with("scripting."))
    return tabs_call(from, e, method, args, ctx, reply_to);
  if (method.starts_with("action.")) return action_call(e, method, args, ctx, reply_to);
  if (method.starts_with("contextMenus.")) return menus_call(e, method, args, ctx, reply_to);
  if (method.starts_with("cookies.")) return cookies_call(from, e, method, args, ctx, reply_to);
  if (method.starts_with("downloads.")) return downloads_call(from, e, method, args, ctx, reply_to);
  if (method == "commands.getAll") {
    Json list = Json::array();
    for (const ExtensionCommand& c : read_commands(e.manifest))
      list.push_back({{"name", c.name}, {"description", c.description}, {"shortcut", c.shortcut}});
    return reply(reply_to, ctx, Json{{"v", list}});
  }
  fail_with(("Unsupported: " + method).c_str());
}

void GtkExtensionHost::storage_call(Extension& e, const std::string& method, const Json& args, JSCContext* ctx,
                                    WebKitScriptMessageReply* reply_to) {
  auto arg = [&](const char* key) { return arg_of(args, key); };
  Json area_name = arg("area");
  // A call that names no area means local.
  std::string area = area_name.is_string() ? area_name.get<std::string>() : "local";
  ExtensionStorage* store = area == "local" ? e.storage.get() : area == "sync" ? e.sync.get()
                            : area == "session" ? e.session.get() : nullptr;
  if (!store) return webkit_script_message_reply_return_error_message(reply_to, "Unknown storage area.");
  if (method == "storage.get") return reply(reply_to, ctx, store->get(arg("keys")));
  if (method == "storage.getBytesInUse") return reply(reply_to, ctx, Json(store->bytes_in_use(arg("keys"))));
  // Starts as a failure, so a method that matches none of the names below ends in this error.
  Result<Json> changes = fail("Unsupported: " + method);
  if (method == "storage.set") changes = store->set(arg("items"));
  else if (method == "storage.remove") changes = store->remove(arg("keys"));
  else if (method == "storage.clear") changes = store->clear();
  if (!changes) return webkit_script_message_reply_return_error_message(reply_to, changes.error().c_str());
  if (store->unsaved()) save_storage_later(e);
  // The caller gets its answer before the change events go out, and a call that changed nothing
  // sends no event.
  reply(reply_to, ctx, nullptr);
  if (!changes->empty()) storage_changed(e, area, *changes);
}

// Stored data goes to disk a moment after a change, once for a whole burst
// of them: an extension writing in a loop costs one file write, and the
// window never waits on the disk for it.
constexpr guint kStorageSaveDelayMs = 1000;

void GtkExtensionHost::save_storage_later(Extension& e) {
  // The first change starts the timer and later ones join it. With changes at 0, 300 and 900 ms
  // there is one save, at about 1000 ms.
  if (e.save_timer) return;
  struct Job {
    GtkExtensionHost* host;
    std::string id;
  };
  // The job holds the id and not the extension, which may be gone when the timer fires. The second
  // lambda frees the job both after it has run and when the timer is cancelled.
  e.save_timer = g_timeout_add_full(G_PRIORITY_DEFAULT, kStorageSaveDelayMs, +[](gpointer p) -> gboolean {
    auto* job = static_cast<Job*>(p);
    auto it = job->host->extensions_.find(job->id);
    if (it != job->host->extensions_.end()) {
      // Cleared before saving: save_storage would otherwise try to remove the very source that is
      // running.
      it->second->save_timer = 0;
      job->host->save_storage(*it->second);
    }
    return G_SOURCE_REMOVE;
  }, new Job{this, e.load.id}, +[](gpointer p) { delete static_cast<Job*>(p); });
}

void GtkExtensionHost::save_storage(Extension& e) {
  if (e.save_timer) g_source_remove(std::exchange(e.save_timer, 0));
  // Session storage is left out because it lives in memory. A failed write is logged and the next
  // store is still tried.
  for (ExtensionStorage* store : {e.storage.get(), e.sync.get()})
    if (auto saved = store ? store->save() : Result<void>{}; !saved)
      g_warning("extension %s: stored data not written: %s", e.load.id.c_str(), saved.error().c_str());
  save_menus(e);
}

bool GtkExtensionHost::deliver(Attached& to, const std::string& world, const std::string& script) {
  // A page still loading has no listeners yet. The script is queued for the end of the load and
  // counts as delivered, so the sender waits for an answer.
  if (!to.page_of.empty() && !to.loaded) {
    to.waiting.emplace_back(world, script);
    return true;
  }
  if (!to.shows_own_page()) return false;
  run_in(to.view, world, script);
  return true;
}

void GtkExtensionHost::send_message(Link& from, const Json& args, JSCContext* ctx,
                                    WebKitScriptMessageReply* reply_to, std::optional<unsigned> tab) {
  const std::string& id = from.id;
  // Counts the extension's own unanswered messages; other extensions do not use up its share.
  if (static_cast<std::size_t>(std::count_if(pending_.begin(), pending_.end(),
                                             [&](auto& p) { return p.second->id == id; })) >= kMaxWaitingMessages)
    return webkit_script_message_reply_return_error_message(reply_to, "Too many messages waiting for an answer.");
  // Comes before the receivers are gathered, because starting the background attaches its view and
  // makes it one of them.
  if (!tab) wake_background(id);
  std::vector<std::pair<Attached*, std::string>> targets;  // view, world
  for (auto& a : attached_) {
    // With a tab, the message goes to the extension's content world in that one view. Without, it
    // goes to the extension's own pages except the one that sent it.
    if (tab) {
      if (a->page_of.empty() && a->serial == *tab)
        for (auto& l : a->links)
          if (l->id == id) targets.emplace_back(a.get(), world_of(id));
    } else if (a->page_of == id && a.get() != from.attached) {
      targets.emplace_back(a.get(), "");
    }
  }
  std::uint64_t rid = next_request_++;
  std::string url = view_uri(from.attached->view);
  Json sender = {{"id", id}, {"url", url}};
  // The tab part is present when a content script speaks; a message from the extension's own page
  // has just its id and address.
  if (from.attached->page_of.empty()) sender["tab"] = {{"id", from.attached->serial}, {"url", url}}, sender["frameId"] = 0;
  Json d = {{"kind", "message"}, {"rid", rid}, {"message", args.is_object() ? args.value("message", Json()) : Json()},
            {"sender", sender}};
  std::string script = receive_script(d);
  auto p = std::make_unique<Pending>();
  p->id = id;
  p->from = from.attached;
  for (auto& [view, world] : targets)
    if (deliver(*view, world, script)) p->to.push_back(view);
  // With no receiver the call fails at once. Otherwise the reply and its context are held, since
  // the answer comes in a later call.
  if (p->to.empty()) return webkit_script_message_reply_return_error_message(reply_to, kNoReceiver);
  p->reply = webkit_script_message_reply_ref(reply_to);
  p->ctx = GObjectPtr<JSCContext>::ref(ctx);
  pending_[rid] = std::move(p);
}

// An answer counts only from a view the message went to, in the world it
// went to (the link is of that extension, in that view), and once.
void GtkExtensionHost::respond(Link& from, const Json& args) {
  Json rid = args.is_object() ? args.value("rid", Json()) : Json();
  if (!rid.is_number_unsigned()) return;
  auto it = pending_.find(rid.get<std::uint64_t>());
  if (it == pending_.end() || it->second->id != from.id) return;
  Pending& p = *it->second;
  auto receiver = std::find(p.to.begin(), p.to.end(), from.attached);
  if (receiver == p.to.end()) return;
  // Each receiver counts once, so a second answer from the same view is ignored.
  p.to.erase(receiver);
  bool none = args.value("none", Json()) == true;
  // With two receivers, a "none" from the first keeps the message open and a value from the second
  // settles it. If both say none, the sender gets null. The first real answer closes the entry, so
  // later ones find nothing.
  if (none && !p.to.empty()) return;  // another receiver may still answer
  reply(p.reply, p.ctx.get(), Json{{"v", none ? Json() : args.value("value", Json())}});
  pending_.erase(it);
}

void GtkExtensionHost::answers_gone(const Attached& a, const std::string& id) {
  ports_gone(a, id);
  for (auto it = pending_.begin(); it != pending_.end();) {
    Pending& p = *it->second;
    bool concerned = id.empty() || p.id == id;
    // Views are compared by address, so this must run while the attached entry still exists.
    if (concerned) std::erase(p.to, &a);
    // The message ends when its sender is gone or its last possible receiver is. While another
    // receiver remains it stays open.
    if (concerned && (p.from == &a || p.to.empty())) {
      webkit_script_message_reply_return_error_message(p.reply, kPortClosed);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
}

void GtkExtensionHost::storage_changed(Extension& e, const std::string& area, const Json& changes) {
  std::string script = receive_script({{"kind", "changed"}, {"area", area}, {"changes", changes}});
  for (auto& a : attached_) {
    // An empty world name is the page's main world. The context that made the change is told as
    // well, since no view is left out here.
    if (a->page_of == e.load.id) deliver(*a, "", script);
    else if (a->page_of.empty())
      for (auto& l : a->links)
        if (l->id == e.load.id) deliver(*a, world_of(e.load.id), script);
  }
}

}  // namespace vesk::gtk
