// tabs.*, scripting.*, the Manifest V2 tabs.executeScript / insertCSS and
// action.* (browserAction.*) of the extension host, with the tab events.
// The browser's tab list is the core's (ExtensionTabs); a tab's address,
// title and state are read from its view here.
#include <algorithm>
#include <utility>

#include "extensions/action_icon.h"
#include "extensions/content_scripts.h"
#include "extensions/page_action_rules.h"
#include "extensions/tab_rules.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_ext_parts.h"

namespace vesk::gtk {

using namespace ext_detail;

namespace {

constexpr const char* kNoAccess =
    "Cannot access contents of the page. Extension manifest must request permission to access the respective host.";
// 4 MiB, that is 4 × 1,048,576 = 4,194,304 bytes. It is measured on the whole body built for a
// function call: the function's text, the wrapper around it and the arguments as JSON.
constexpr std::size_t kMaxScriptBytes = std::size_t(4) << 20;

std::string no_tab(unsigned id) { return "No tab with id: " + std::to_string(id) + "."; }

// The answer of a script run in a page, made in the caller's context once
// the engine is done.
struct ScriptReply {
  // Our own reference, taken in script_call because the signal handler has long returned when the
  // engine finishes.
  WebKitScriptMessageReply* reply = nullptr;
  GObjectPtr<JSCContext> ctx;
  bool frames = false;  // scripting's form: [{frameId, result}]; else [result]
  // Gives back the reference on every way out, the early returns of script_call included. It does
  // not test for null, so the reply must be set right after the struct is made.
  ~ScriptReply() { webkit_script_message_reply_unref(reply); }
};

// Takes back ownership of the ScriptReply that script_call released to the engine. Both forms of
// execution end here, and async_function must match the call that was started, since each has its
// own finish function.
void script_done(GObject* source, GAsyncResult* result, gpointer data, bool async_function) {
  std::unique_ptr<ScriptReply> r(static_cast<ScriptReply*>(data));
  GError* error = nullptr;
  auto* view = WEBKIT_WEB_VIEW(source);
  JSCValue* value = async_function ? webkit_web_view_call_async_javascript_function_finish(view, result, &error)
                                   : webkit_web_view_evaluate_javascript_finish(view, result, &error);
  // A null value means the script threw or could not run. The message is copied before the GError
  // that holds it is freed, and the caller's promise is rejected with that text.
  if (!value) {
    std::string message = error && error->message ? error->message : "The script failed.";
    if (error) g_error_free(error);
    return webkit_script_message_reply_return_error_message(r->reply, message.c_str());
  }
  GObjectPtr<JSCValue> held(value);
  Json out;
  // Undefined has no JSON form, so the result stays null, as it also does when the conversion
  // gives no text or the text does not parse.
  if (!jsc_value_is_undefined(value)) {
    char* text = jsc_value_to_json(value, 0);
    if (text) {
      if (auto parsed = parse_json(text)) out = std::move(*parsed);
      g_free(text);
    }
  }
  // A script that gives 3 is answered as {"v": [{"frameId": 0, "result": 3}]} for scripting.* and
  // as {"v": [3]} for tabs.executeScript. The list has one entry because the script runs in the
  // main frame, whose id is 0.
  Json list = Json::array();
  list.push_back(r->frames ? Json{{"frameId", 0}, {"result", out}} : out);
  answer(r->reply, r->ctx.get(), Json{{"v", list}});
}

// Scripts for a page's style sheets, kept in the extension's world so that
// removeCSS takes back exactly what insertCSS put.
std::string css_script(const std::string& css, bool insert) {
  // The list of placed styles hangs on the window of the extension's world, so it goes away with
  // the document. Removal takes the first entry with exactly the same text and stops there: a
  // style inserted twice needs two removals. The style text goes in as a JSON literal, so quotes
  // and line breaks in it cannot end the string early.
  return std::string("(function (css) { var all = window.__veskInsertedCss || (window.__veskInsertedCss = []);") +
         (insert ? "var s = document.createElement('style'); s.textContent = css;"
                   "(document.head || document.documentElement).appendChild(s); all.push({ css: css, node: s });"
                 : "for (var i = 0; i < all.length; i++) if (all[i].css === css) {"
                   "  all[i].node.remove(); all.splice(i, 1); break; }") +
         "})(" + json_for_script(Json(css)) + ");";
}

// At most `bytes` of a text, never inside a character.
std::string cut_text(std::string text, std::size_t bytes) {
  // A UTF-8 continuation byte has 10 as its top bits, so the cut moves back until it stands at the
  // start of a character. With a limit of 16 and fifteen ASCII letters followed by a two-byte "é",
  // text[16] is the second byte of the "é", the cut moves to 15 and the whole "é" is dropped.
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

}  // namespace

// ---- the tab list -------------------------------------------------------------

void GtkExtensionHost::watch_tab(Attached& a) {
  // Starts as not announced: the view exists before the core has the tab in its list, and
  // tabs_changed sends tabs.onCreated once it does.
  auto seen = std::make_unique<TabSeen>();
  // A plain pointer into an object that attached_ owns. unwatch_tab has to run before that object
  // is erased, as detach does.
  seen->attached = &a;
  seen->signals.push_back(g_signal_connect(a.view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent ev,
                                                                                    gpointer p) {
    auto* self = static_cast<GtkExtensionHost*>(p);
    for (auto& [n, t] : self->seen_) {
      if (t->attached->view != v) continue;
      // The address goes out at commit and not at the start, because a load that has only started
      // may still be redirected. The "url" key is also what tells tab_updated that a new page has
      // come.
      if (ev == WEBKIT_LOAD_STARTED) self->tab_updated(*t->attached, {{"status", "loading"}});
      else if (ev == WEBKIT_LOAD_COMMITTED) self->tab_updated(*t->attached, {{"status", "loading"}, {"url", view_uri(v)}});
      else if (ev == WEBKIT_LOAD_FINISHED) self->tab_updated(*t->attached, {{"status", "complete"}});
    }
  }), this));
  seen->signals.push_back(g_signal_connect(a.view, "notify::title", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*,
                                                                                   gpointer p) {
    auto* self = static_cast<GtkExtensionHost*>(p);
    const char* title = webkit_web_view_get_title(v);
    for (auto& [n, t] : self->seen_)
      if (t->attached->view == v) self->tab_updated(*t->attached, {{"title", title ? title : ""}});
  }), this));
  // The key is the view's serial, which is also the tab id the extensions see.
  seen_[a.serial] = std::move(seen);
}

void GtkExtensionHost::unwatch_tab(WebKitWebView* view) {
  for (auto it = seen_.begin(); it != seen_.end(); ++it) {
    if (it->second->attached->view != view) continue;
    for (gulong g : it->second->signals) g_signal_handler_disconnect(view, g);
    // The id and the flag are copied out because the entry is erased before the event goes out, so
    // that listeners are told of a tab that is already gone from seen_.
    unsigned id = it->first;
    bool announced = it->second->announced;
    seen_.erase(it);
    active_tabs_.closed(id);
    // A tab that was never announced leaves without a word. The same holds for one that
    // tabs_changed already reported as removed, since it clears the flag, so a closed tab gives
    // one tabs.onRemoved whichever side notices first.
    if (announced)
      tab_event("tabs.onRemoved", [id](Extension&) {
        return Json::array({id, {{"windowId", 1}, {"isWindowClosing", false}}});
      });
    // With the active tab forgotten, the next active one differs from it and tabs.onActivated is
    // sent.
    if (seen_active_ == id) seen_active_.reset();
    return;
  }
}

// Tells each running extension's pages (its background first of all).
void GtkExtensionHost::tab_event(const std::string& name, const std::function<Json(Extension&)>& args) {
  for (auto& [id, e] : extensions_)
    if (e->running) fire_event(*e, name, args(*e));
}

namespace {

// Joins what the core knows of the tab (id, index, active) with what the view knows (loading,
// address, title). It is read afresh for each use, so nothing here can go stale. A view with no
// title yet gives an empty one.
TabFacts facts_of(WebKitWebView* view, const TabPlace& place) {
  const char* title = webkit_web_view_get_title(view);
  return TabFacts{.id = place.id, .index = place.index, .active = place.active,
                  .loading = webkit_web_view_is_loading(view) != FALSE, .url = view_uri(view),
                  .title = title ? title : ""};
}

}  // namespace

void GtkExtensionHost::tab_updated(Attached& a, const Json& change) {
  // Comes before the early return below: active_tabs_ must learn of a navigation even when the tab
  // is not announced yet or there is no tab list.
  if (change.contains("url")) active_tabs_.navigated(a.serial, change["url"].get<std::string>());
  auto seen = seen_.find(a.serial);
  // Holds back updates until tabs.onCreated has gone out, so an extension does not hear of changes
  // to a tab it has not been told about.
  if (seen == seen_.end() || !seen->second->announced || !tabs_) return;
  for (const TabPlace& p : tabs_->places()) {
    if (p.id != a.serial) continue;
    TabFacts facts = facts_of(a.view, p);
    tab_event("tabs.onUpdated", [&](Extension& e) {
      // Judged for each extension on its own, for the same change. One that may not see details
      // gets neither address nor title, in the change or in the tab object: a title change reaches
      // it with an empty change object.
      bool details = sees_details(e, facts);
      Json info = change;
      if (!details) {
        info.erase("url");
        info.erase("title");
      }
      return Json::array({p.id, info, tab_object(facts, details)});
    });
    // A new page: the tab's own looks of the buttons go.
    if (change.contains("url")) {
      // Titles, badges, icons and shown states set for this tab alone are dropped on commit, then
      // each button is worked out again from what remains.
      for (auto& [id, action] : actions_) action->tabs.erase(p.id);
      for (auto& [id, e] : extensions_) show_action(*e);
    }
    return;
  }
}

// Compares the core's list with what was last told and sends the differences in a fixed order:
// created, removed, activated. An extension thus knows a tab before it hears that the tab is
// active. Calling it again with nothing changed sends nothing.
void GtkExtensionHost::tabs_changed() {
  if (!tabs_) return;
  std::vector<TabPlace> places = tabs_->places();
  for (const TabPlace& p : places) {
    auto seen = seen_.find(p.id);
    if (seen == seen_.end() || seen->second->announced) continue;
    // Set before the event goes out, so that a call made while listeners are being told does not
    // announce the tab twice.
    seen->second->announced = true;
    TabFacts facts = facts_of(seen->second->attached->view, p);
    tab_event("tabs.onCreated", [&](Extension& e) {
      return Json::array({tab_object(facts, sees_details(e, facts))});
    });
  }
  for (auto& [id, seen] : seen_) {
    if (!seen->announced) continue;
    unsigned tab = id;
    if (std::any_of(places.begin(), places.end(), [&](const TabPlace& p) { return p.id == tab; })) continue;
    // The view is still attached, so the entry stays and only the flag falls. If the core lists
    // the tab again it is announced anew.
    seen->announced = false;
    active_tabs_.closed(tab);
    tab_event("tabs.onRemoved", [tab](Extension&) {
      return Json::array({tab, {{"windowId", 1}, {"isWindowClosing", false}}});
    });
  }
  for (const TabPlace& p : places) {
    if (!p.active || seen_active_ == p.id) continue;
    // Remembered first, because show_action reads seen_active_ to pick the tab's own title, badge
    // and icon. All the buttons are then refreshed, since each may look different in this tab.
    seen_active_ = p.id;
    tab_event("tabs.onActivated", [&](Extension&) { return Json::array({{{"tabId", p.id}, {"windowId", 1}}}); });
    for (auto& [id, e] : extensions_) show_action(*e);
  }
}

// ---- tabs.* and scripting.* ---------------------------------------------------

void GtkExtensionHost::tabs_call(Link& from, Extension& e, const std::string& method, const Json& args,
                                 JSCContext* ctx, WebKitScriptMessageReply* reply_to) {
  auto fail_with = [&](const std::string& message) {
    webkit_script_message_reply_return_error_message(reply_to, message.c_str());
  };
  // Only the extension's own pages hold the tab API; its content scripts do not.
  if (from.attached->page_of.empty()) return fail_with("Unsupported: " + method);
  if (!tabs_) return fail_with("No tabs.");
  // A copy, which the lambdas below read by reference. After a call that opens, moves or activates
  // a tab it must be fetched again, or find() would still search the old list.
  std::vector<TabPlace> places = tabs_->places();
  // A tab counts when the core lists it and a view is attached for it; one without the other is
  // treated as no such tab.
  auto find = [&](unsigned id) -> std::optional<std::pair<TabPlace, Attached*>> {
    for (const TabPlace& p : places) {
      auto seen = seen_.find(p.id);
      if (p.id == id && seen != seen_.end()) return std::pair{p, seen->second->attached};
    }
    return std::nullopt;
  };
  auto active = [&]() -> std::optional<unsigned> {
    for (const TabPlace& p : places)
      if (p.active) return p.id;
    return std::nullopt;
  };
  auto object_of = [&](const TabPlace& p, Attached& a) {
    TabFacts facts = facts_of(a.view, p);
    return tab_object(facts, sees_details(e, facts));
  };
  // The tab a call names, or the active tab when it names none.
  auto target = [&](const Json& tab) -> Result<std::pair<TabPlace, Attached*>> {
    std::optional<unsigned> id = tab.is_number_unsigned() ? std::optional(tab.get<unsigned>()) : active();
    if (!id) return fail("No active tab.");
    auto found = find(*id);
    if (!found) return fail(no_tab(*id));
    return *found;
  };

  if (method == "tabs.query") {
    Json list = Json::array();
    for (const TabPlace& p : places)
      if (auto found = find(p.id)) {
        TabFacts facts = facts_of(found->second->view, p);
        bool details = sees_details(e, facts);
        if (tab_matches_query(facts, arg_of(args, "query"), details)) list.push_back(tab_object(facts, details));
      }
    return answer(reply_to, ctx, Json{{"v", list}});
  }
  if (method == "tabs.get") {
    Json tab = arg_of(args, "tab");
    // Unlike the calls that go through target(), this one does not fall back on the active tab. A
    // missing id gives "No tab with id: null."
    if (!tab.is_number_unsigned()) return fail_with("No tab with id: " + tab.dump() + ".");
    auto found = find(tab.get<unsigned>());
    if (!found) return fail_with(no_tab(tab.get<unsigned>()));
    return answer(reply_to, ctx, Json{{"v", object_of(found->first, *found->second)}});
  }
  if (method == "tabs.getCurrent") return answer(reply_to, ctx, Json{{"v", nullptr}});  // its pages are not tabs
  if (method == "tabs.create") {
    Json props = arg_of(args, "props");
    Json url = arg_of(props, "url");
    std::string address;
    if (url.is_string() && !url.get<std::string>().empty()) {
      // The checked address that comes back is the one opened, not the text the extension gave.
      auto allowed = extension_may_open(url.get<std::string>(), e.load.id);
      if (!allowed) return fail_with("Cannot open this address: " + url.get<std::string>());
      address = *allowed;
    }
    Json want_active = arg_of(props, "active");
    // The new tab comes to the front unless "active" is given as false; a missing or non-boolean
    // value counts as true.
    auto id = tabs_->open(address, !want_active.is_boolean() || want_active.get<bool>());
    if (!id) return fail_with(id.error());
    // Announces the tab here, so tabs.onCreated is sent before the caller gets its answer.
    tabs_changed();
    places = tabs_->places();
    auto found = find(*id);
    // The tab was opened but no view is attached for it yet, so there is nothing to describe: the
    // call still succeeds, with null.
    if (!found) return answer(reply_to, ctx, Json{{"v", nullptr}});
    Json t = object_of(found->first, *found->second);
    // The view has not reached the address yet, so it is given apart, and only to an extension
    // that may see details of that address.
    if (!address.empty() && may_see_tab_details(e.manifest, e.load.sites, address)) t["pendingUrl"] = address;
    return answer(reply_to, ctx, Json{{"v", t}});
  }
  if (method == "tabs.update") {
    auto t = target(arg_of(args, "tab"));
    if (!t) return fail_with(t.error());
    Json props = arg_of(args, "props");
    Json url = arg_of(props, "url");
    if (url.is_string()) {
      auto allowed = extension_may_open(url.get<std::string>(), e.load.id);
      if (!allowed) return fail_with("Cannot open this address: " + url.get<std::string>());
      if (auto went = tabs_->go(t->first.id, *allowed); !went) return fail_with(went.error());
    }
    if (arg_of(props, "active") == true)
      if (auto done = tabs_->activate(t->first.id); !done) return fail_with(done.error());
    // Moving or activating may have changed the list, so the tab is looked up again before it is
    // described. If it is gone the answer is null.
    places = tabs_->places();
    auto found = find(t->first.id);
    return answer(reply_to, ctx, Json{{"v", found ? object_of(found->first, *found->second) : Json()}});
  }
  if (method == "tabs.remove") {
    Json tabs = arg_of(args, "tabs");
    std::vector<unsigned> ids;
    if (tabs.is_number_unsigned()) ids.push_back(tabs.get<unsigned>());
    else if (tabs.is_array())
      for (const Json& v : tabs)
        if (v.is_number_unsigned()) ids.push_back(v.get<unsigned>());
    // All ids are checked before the first tab is closed. For [3, 99] with no tab 99 the call
    // fails and tab 3 stays open.
    for (unsigned id : ids)
      if (!find(id)) return fail_with(no_tab(id));
    for (unsigned id : ids)
      if (auto done = tabs_->close(id); !done) return fail_with(done.error());
    return answer(reply_to, ctx, Json{{"v", nullptr}});
  }

  // Scripts and styles in a page: only where the extension may reach it.
  bool scripting = method.starts_with("scripting.");
  // A manifest that states no version is taken as version 2.
  bool mv3 = e.manifest.value("manifest_version", 2) >= 3;
  if (scripting && !has_permission(e.manifest, "scripting")) return fail_with("Unsupported: " + method);
  if (!scripting && mv3 && (method == "tabs.executeScript" || method == "tabs.insertCSS"))
    return fail_with("Unsupported: " + method);
  Json injection = arg_of(args, scripting ? "injection" : "details");
  Json tab = scripting ? arg_of(arg_of(injection, "target"), "tabId") : arg_of(args, "tab");
  // Needed because target() takes the active tab when no id is given, and scripting.* has to name
  // its tab.
  if (scripting && !tab.is_number_unsigned()) return fail_with("A target tab is needed.");
  auto t = target(tab);
  if (!t) return fail_with(t.error());
  // Judged against the address the view has at this moment, after the tab is found and before any
  // script text is read or run.
  if (!reaches(e, t->first.id, view_uri(t->second->view))) return fail_with(kNoAccess);
  script_call(e, method, Json{{"injection", injection}, {"tab", t->first.id}}, ctx, reply_to);
}

void GtkExtensionHost::script_call(Extension& e, const std::string& method, const Json& args, JSCContext* ctx,
                                   WebKitScriptMessageReply* reply_to) {
  auto fail_with = [&](const std::string& message) {
    webkit_script_message_reply_return_error_message(reply_to, message.c_str());
  };
  // args is const and read with [], which does not add a missing key, so both "tab" and
  // "injection" must be there, as tabs_call puts them.
  auto seen = seen_.find(args["tab"].get<unsigned>());
  if (seen == seen_.end()) return fail_with(no_tab(args["tab"].get<unsigned>()));
  WebKitWebView* view = seen->second->attached->view;
  const Json& inj = args["injection"];
  std::string world = world_of(e.load.id);
  bool scripting = method.starts_with("scripting.");

  // The text to run or place: inline, or the extension's own files.
  Json files = arg_of(inj, scripting ? "files" : "file");
  std::string text;
  // A single file name is treated as a list of one. A non-empty list of files wins over inline
  // text.
  if (files.is_string()) files = Json::array({files});
  if (files.is_array() && !files.empty()) {
    for (const Json& f : files) {
      // One entry that is not a string or cannot be read fails the whole call before anything has
      // run in the page.
      auto body = f.is_string() ? content_file(e.load.dir, f.get<std::string>()) : std::nullopt;
      if (!body) return fail_with("Could not load file: " + (f.is_string() ? f.get<std::string>() : f.dump()) + ".");
      // The line break keeps a file that ends in a line comment from swallowing the first line of
      // the next.
      text += *body + "\n";
    }
  } else if (Json code = arg_of(inj, scripting && method != "scripting.executeScript" ? "css" : "code");
             code.is_string()) {
    text = code.get<std::string>();
  }

  if (method == "tabs.insertCSS" || method == "scripting.insertCSS" || method == "scripting.removeCSS") {
    if (text.empty()) return fail_with("No style given.");
    // The style is sent off and the call answered at once with null. What the page does with it is
    // not reported back.
    run_in(view, world, css_script(text, method != "scripting.removeCSS"));
    return answer(reply_to, ctx, Json{{"v", nullptr}});
  }

  // Everything the answer needs after this function returns. Until release() below, an early
  // return frees it together with its references.
  auto pending = std::make_unique<ScriptReply>();
  pending->reply = webkit_script_message_reply_ref(reply_to);
  pending->ctx = GObjectPtr<JSCContext>::ref(ctx);
  pending->frames = scripting;
  Json func = arg_of(inj, "func");
  if (scripting && func.is_string()) {
    // The function's own text, called with its arguments; a promise it
    // gives is awaited.
    Json fargs = arg_of(inj, "args");
    if (!fargs.is_array()) fargs = Json::array();
    // The parentheses make an expression of any function text, arrow functions included. With the
    // text "function (a, b) { return a + b; }" and the arguments [1,2], the body is "return
    // (function (a, b) { return a + b; }).apply(null, [1,2]);" and the result 3.
    std::string body = "return (" + func.get<std::string>() + ").apply(null, " + json_for_script(fargs) + ");";
    if (body.size() > kMaxScriptBytes) return webkit_script_message_reply_return_error_message(reply_to, "Script too large.");
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, world.c_str(), nullptr, nullptr,
        [](GObject* s, GAsyncResult* r, gpointer d) { script_done(s, r, d, true); }, pending.release());
    return;
  }
  if (text.empty()) return webkit_script_message_reply_return_error_message(reply_to, "No script given.");
  // From release() on, the callback owns the pending reply. The script runs in the extension's own
  // world, so its variables do not mix with those of the page.
  webkit_web_view_evaluate_javascript(
      view, text.c_str(), -1, world.c_str(), nullptr, nullptr,
      [](GObject* s, GAsyncResult* r, gpointer d) { script_done(s, r, d, false); }, pending.release());
}

// ---- action.* (browserAction.*) -------------------------------------------

void GtkExtensionHost::show_action(Extension& e) {
  if (!tabs_) return;
  auto it = actions_.find(e.load.id);
  // A page action may be hidden by its manifest's patterns alone.
  if (it == actions_.end() && uses_page_action(e.manifest))
    it = actions_.emplace(e.load.id, std::make_unique<Action>()).first;
  // An extension that has not used the action API has no entry, and its button keeps the look the
  // core gave it.
  if (it == actions_.end()) return;
  Action& action = *it->second;
  // The looks for all tabs come first and the active tab's own are laid over them field by field.
  // With {"title": "A", "badge": "3"} for all and {"badge": "9"} for the tab, the button shows
  // title A and badge 9.
  Json look = action.all;
  if (seen_active_)
    if (auto t = action.tabs.find(*seen_active_); t != action.tabs.end()) look.update(t->second);
  ActionLook shown{.title = look.value("title", ""), .badge = look.value("badge", ""),
                   .badge_color = look.value("color", ""), .icon = look.value("icon", "")};
  if (look.contains("popup") && look["popup"].is_string()) shown.popup = look["popup"].get<std::string>();
  if (uses_page_action(e.manifest)) {
    auto seen = seen_active_ ? seen_.find(*seen_active_) : seen_.end();
    // With no active tab the address is empty, and the manifest's patterns are judged against
    // that.
    std::string url = seen != seen_.end() ? view_uri(seen->second->attached->view) : "";
    shown.hidden = !page_action_shown(e.manifest, look.value("shown", Json()), url);
  }
  // The core is told only of a real difference, which lets callers refresh all buttons freely
  // after an event.
  if (shown == action.shown) return;
  action.shown = shown;
  tabs_->action_changed(e.load.id, shown);
}

void GtkExtensionHost::action_call(Extension& e, const std::string& method, const Json& args, JSCContext* ctx,
                                   WebKitScriptMessageReply* reply_to) {
  auto fail_with = [&](const std::string& message) {
    webkit_script_message_reply_return_error_message(reply_to, message.c_str());
  };
  // A Manifest V2 page action is the same button here, hidden in a tab by
  // pageAction.hide or its manifest's patterns.
  const char* key = e.manifest.value("manifest_version", 2) >= 3 ? "action"
                    : e.manifest.contains("browser_action")     ? "browser_action"
                                                                : "page_action";
  // The key has to be an object in the manifest: without a declared button there is nothing to
  // read or set.
  if (!e.manifest.contains(key) || !e.manifest[key].is_object()) return fail_with("Unsupported: " + method);
  auto& slot = actions_[e.load.id];
  if (!slot) slot = std::make_unique<Action>();
  Action& action = *slot;
  Json details = arg_of(args, "details");
  Json tab = arg_of(details, "tabId");
  if (!tab.is_null() && !tab.is_number_unsigned()) return fail_with("Invalid tab id.");
  // A value as the tab sees it: its own, else the one for every tab.
  auto value_of = [&](const char* field, Json fallback) {
    Json v = action.all.value(field, fallback);
    if (!tab.is_null())
      if (auto t = action.tabs.find(tab.get<unsigned>()); t != action.tabs.end() && t->second.contains(field))
        v = t->second[field];
    return v;
  };
  const Json& manifest_action = e.manifest[key];

  // Falls back from the tab's title to the one for all tabs, then to the manifest's default_title,
  // then to the extension's name.
  if (method == "action.getTitle")
    return answer(reply_to, ctx, Json{{"v", value_of("title", manifest_action.value("default_title", e.manifest.value("name", "")))}});
  if (method == "action.getBadgeText") return answer(reply_to, ctx, Json{{"v", value_of("badge", "")}});
  // pageAction.show, hide and isShown: for one tab, until it loads another page.
  bool showing = method == "action.show" || method == "action.hide" || method == "action.isShown";
  if (showing && !uses_page_action(e.manifest)) return fail_with("Unsupported: " + method);
  if (showing && !tab.is_number_unsigned()) return fail_with("A tab id is needed.");
  // Checked first, since isShown below uses the found entry without testing it again.
  if (showing && seen_.find(tab.get<unsigned>()) == seen_.end()) return fail_with(no_tab(tab.get<unsigned>()));
  if (method == "action.isShown") {
    std::string url = view_uri(seen_.find(tab.get<unsigned>())->second->attached->view);
    return answer(reply_to, ctx, Json{{"v", page_action_shown(e.manifest, value_of("shown", Json()), url)}});
  }
  if (method == "action.getPopup") {
    Json v = value_of("popup", manifest_action.value("default_popup", ""));
    std::string page = v.is_string() ? v.get<std::string>() : "";
    return answer(reply_to, ctx, Json{{"v", page.empty() ? "" : extension_page_url(e.load.id, page)}});
  }
  if (method == "action.getBadgeBackgroundColor") {
    Json v = value_of("color", "#000000ff");
    std::string hex = v.is_string() ? v.get<std::string>() : "";
    Json rgba = Json::array();
    // Two hex digits for each of red, green, blue and alpha, at offsets 1, 3, 5 and 7. The default
    // "#000000ff" gives [0, 0, 0, 255].
    if (hex.size() == 9 && hex[0] == '#')
      for (int i = 0; i < 4; ++i) rgba.push_back(std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16));
    return answer(reply_to, ctx, Json{{"v", rgba.empty() ? Json(hex) : rgba}});
  }
  // Only a change takes a tab's own entry.
  Json& values = tab.is_null() ? action.all : action.tabs[tab.get<unsigned>()];
  if (method == "action.setTitle") {
    Json v = arg_of(details, "title");
    if (!v.is_string()) return fail_with("A title is needed.");
    values["title"] = cut_text(v.get<std::string>(), 200);
  } else if (method == "action.setBadgeText") {
    Json v = arg_of(details, "text");
    if (!v.is_string() && !v.is_null()) return fail_with("A text is needed.");
    // A null text clears the badge. Since "" is stored and not erased, a tab can hide a badge that
    // is set for all tabs.
    values["badge"] = v.is_string() ? cut_text(v.get<std::string>(), 16) : "";
  } else if (method == "action.setBadgeBackgroundColor") {
    auto color = badge_color(arg_of(details, "color"));
    if (!color) return fail_with("Invalid colour.");
    values["color"] = *color;
  } else if (method == "action.setIcon") {
    Json image = arg_of(details, "imageData"), path = arg_of(details, "path");
    std::optional<std::string> icon;
    // Ready image data wins; the path is tried when there is none that passes as an icon. Either
    // way a data URL is stored, so the files are not read again when the button is drawn.
    if (image.is_string() && is_icon_data_url(image.get<std::string>())) icon = image.get<std::string>();
    else if (!path.is_null()) icon = icon_file_data_url(e.load.dir, path);
    if (!icon) return fail_with("Could not load the icon.");
    values["icon"] = *icon;
  } else if (method == "action.show" || method == "action.hide") {
    values["shown"] = method == "action.show";
  } else if (method == "action.setPopup") {
    Json v = arg_of(details, "popup");
    if (!v.is_string()) return fail_with("A popup page is needed.");
    std::string page = v.get<std::string>();
    // A page of its own, by its path or its full address.
    std::string own = extension_page_url(e.load.id, "");
    // Stored as a bare path: "/popup.html" and the page's full address both become "popup.html".
    // getPopup puts the address back in front.
    if (page.starts_with(own)) page.erase(0, own.size());
    while (page.starts_with('/')) page.erase(0, 1);
    // What is left must not name another scheme or climb out of the folder. The test is on the
    // text alone, so a name with two dots in a row is refused too. An empty page passes and means
    // no popup.
    if (page.find("://") != std::string::npos || page.find("..") != std::string::npos)
      return fail_with("The popup must be a page of the extension.");
    values["popup"] = page;
  } else {
    return fail_with("Unsupported: " + method);
  }
  answer(reply_to, ctx, Json{{"v", nullptr}});
  // Reached when a setter has succeeded. A change made for a tab in the background leaves the look
  // as it was, so show_action tells the core nothing.
  show_action(e);
}

// A click on its button and its shortcut are the person's gesture: activeTab.
void GtkExtensionHost::action_clicked(const std::string& id) {
  // The grant comes before the event, so a listener that acts on the tab at once finds it in
  // place.
  grant_active_tab(id);
  fire_with_tab(id, "action.onClicked", Json::array());
}

void GtkExtensionHost::command(const std::string& id, const std::string& name) {
  grant_active_tab(id);
  fire_with_tab(id, "commands.onCommand", Json::array({name}));
}

// The browser's one window is 1; no window of the browser's in front is
// WINDOW_ID_NONE. The window starts in front, as the pages' windows.get
// says until told otherwise.
void GtkExtensionHost::window_focus(bool focused) {
  // The same state reported twice sends no second event.
  if (focused == window_focused_) return;
  window_focused_ = focused;
  tab_event("windows.onFocusChanged", [focused](Extension&) { return Json::array({focused ? 1 : -1}); });
}

// An event of one extension whose last argument is the active tab.
void GtkExtensionHost::fire_with_tab(const std::string& id, const std::string& event, Json args) {
  auto it = extensions_.find(id);
  if (it == extensions_.end() || !it->second->running || !tabs_) return;
  Extension& e = *it->second;
  // Stays null when no active tab is known, so that listeners still get their arguments in the
  // usual places.
  Json tab;
  if (auto active = active_tab()) {
    TabFacts facts = facts_of(active->second->view, active->first);
    tab = tab_object(facts, sees_details(e, facts));
  }
  args.push_back(tab);
  fire_event(e, event, args);
}

std::optional<std::pair<TabPlace, GtkExtensionHost::Attached*>> GtkExtensionHost::active_tab() {
  if (!tabs_) return std::nullopt;
  for (const TabPlace& p : tabs_->places())
    if (auto seen = seen_.find(p.id); p.active && seen != seen_.end())
      return std::make_pair(p, seen->second->attached);
  return std::nullopt;
}

}  // namespace vesk::gtk
