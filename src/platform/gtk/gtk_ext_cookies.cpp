// cookies.*: the browser's own cookies (never a private tab's), for the
// sites the extension's host permissions name and the person keeps it to,
// and cookies.onChanged for those.
// The engine answers later: each call keeps its reply until then.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <libsoup/soup.h>

#include "extensions/manifest.h"
#include "extensions/cookie_rules.h"
#include "extensions/tab_rules.h"
#include "platform/gtk/gtk_ext_parts.h"
#include "platform/gtk/gtk_extensions.h"
#include "util/url/url.h"

namespace vesk::gtk {

using namespace ext_detail;

namespace {

// One call waiting for the engine.
struct CookieCall {
  // Expires with the host's alive_; the engine's callbacks then free the call without answering.
  std::weak_ptr<bool> alive;
  // Copies, since the extension may change or go before the engine answers.
  Json manifest;
  std::optional<std::vector<std::string>> sites;
  std::string method;
  // What the caller asked for. For set, and for the deletion step of remove, it holds the object
  // to answer with on success.
  Json details;
  GObjectPtr<JSCContext> ctx;
  // A reference of its own, given back by the destructor, so dropping the CookieCall on any path
  // also lets go of the reply.
  WebKitScriptMessageReply* reply = nullptr;
  ~CookieCall() { webkit_script_message_reply_unref(reply); }

  void answer(const Json& value) { ext_detail::answer(reply, ctx.get(), Json{{"v", value}}); }
  void refuse(const std::string& why) { webkit_script_message_reply_return_error_message(reply, why.c_str()); }
};

// The reverse of the mapping in cookie_of().
const char* same_site_name(SoupSameSitePolicy p) {
  switch (p) {
    case SOUP_SAME_SITE_POLICY_NONE: return "no_restriction";
    case SOUP_SAME_SITE_POLICY_LAX: return "lax";
    case SOUP_SAME_SITE_POLICY_STRICT: return "strict";
  }
  return "unspecified";
}

// A leading dot marks a domain cookie: ".example.org" gives hostOnly false, "example.org" gives
// true. A cookie without an expiry is a session cookie and has no expirationDate. The storeId is
// the one that cookies.getAllCookieStores reports.
Json cookie_json(SoupCookie* c) {
  const char* domain = soup_cookie_get_domain(c);
  GDateTime* expires = soup_cookie_get_expires(c);
  Json j = {{"name", soup_cookie_get_name(c) ? soup_cookie_get_name(c) : ""},
            {"value", soup_cookie_get_value(c) ? soup_cookie_get_value(c) : ""},
            {"domain", domain ? domain : ""},
            {"hostOnly", !domain || domain[0] != '.'},
            {"path", soup_cookie_get_path(c) ? soup_cookie_get_path(c) : "/"},
            {"secure", soup_cookie_get_secure(c) != 0},
            {"httpOnly", soup_cookie_get_http_only(c) != 0},
            {"sameSite", same_site_name(soup_cookie_get_same_site_policy(c))},
            {"session", expires == nullptr},
            {"storeId", "0"}};
  if (expires) j["expirationDate"] = static_cast<double>(g_date_time_to_unix(expires));
  return j;
}

// The engine's cookies, as objects, of those the call may see; `filter`
// decides the rest.
std::vector<std::pair<Json, SoupCookie*>> visible(CookieCall& call, GList* list, const Json& filter) {
  // The SoupCookie pointers still belong to the list, so the result must not be used after
  // free_cookies().
  std::vector<std::pair<Json, SoupCookie*>> out;
  for (GList* l = list; l; l = l->next) {
    auto* c = static_cast<SoupCookie*>(l->data);
    Json j = cookie_json(c);
    if (may_touch_cookie(call.manifest, call.sites, j) && cookie_matches(j, filter)) out.emplace_back(j, c);
  }
  return out;
}

void free_cookies(GList* list) { g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free)); }

// Both get and remove name one cookie by url and name; of several, the
// longest path is the one (as Chrome answers).
std::optional<std::pair<Json, SoupCookie*>> the_one(CookieCall& call, GList* list) {
  // Only url and name choose the cookie; other details from the caller do not narrow it, unlike in
  // cookies.getAll, which filters by all of them.
  Json filter = {{"url", text_of(call.details, "url")}, {"name", text_of(call.details, "name")}};
  std::optional<std::pair<Json, SoupCookie*>> best;
  // "/docs" with 5 characters beats "/" with 1; of equal lengths the first one found stays.
  for (auto& found : visible(call, list, filter))
    if (!best || text_of(found.first, "path").size() > text_of(best->first, "path").size()) best = found;
  return best;
}

// Ends the reading for get, getAll and remove. The unique_ptr takes back the call that
// cookies_call() released, so every return frees it.
void got_cookies(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CookieCall> call(static_cast<CookieCall*>(data));
  GError* error = nullptr;
  auto* manager = WEBKIT_COOKIE_MANAGER(source);
  // This must be the same condition as in cookies_call(), because the finish function has to match
  // the request that was started.
  const bool all = call->method == "cookies.getAll" && text_of(call->details, "url").empty();
  GList* list = all ? webkit_cookie_manager_get_all_cookies_finish(manager, result, &error)
                    : webkit_cookie_manager_get_cookies_finish(manager, result, &error);
  // The result is collected even when the host is gone, so that the list or the error can be
  // freed.
  if (call->alive.expired()) {
    g_clear_error(&error);
    return free_cookies(list);
  }
  if (error) {
    call->refuse(error->message);
    g_error_free(error);
    return;
  }
  if (call->method == "cookies.getAll") {
    Json out = Json::array();
    for (auto& [j, c] : visible(*call, list, call->details)) out.push_back(j);
    call->answer(out);
  } else if (call->method == "cookies.get") {
    auto one = the_one(*call, list);
    call->answer(one ? one->first : Json());
  } else if (auto one = the_one(*call, list)) {  // cookies.remove
    Json removed = {{"url", text_of(call->details, "url")}, {"name", one->first["name"]}, {"storeId", "0"}};
    // The deletion is a second wait with a CookieCall of its own: this one is freed on return, so
    // the new one takes its own references to the context and the reply. Its manifest and sites
    // stay empty, as visible() has already checked the cookie.
    webkit_cookie_manager_delete_cookie(manager, one->second, nullptr, +[](GObject* s, GAsyncResult* r, gpointer d) {
      std::unique_ptr<CookieCall> c(static_cast<CookieCall*>(d));
      GError* error = nullptr;
      const bool ok = webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(s), r, &error);
      if (!c->alive.expired()) {
        if (ok) c->answer(c->details);
        else c->refuse(error ? error->message : "The cookie was not removed.");
      }
      g_clear_error(&error);
    }, new CookieCall{call->alive, {}, {}, call->method, removed, GObjectPtr<JSCContext>::ref(call->ctx.get()),
                      webkit_script_message_reply_ref(call->reply)});
  } else {
    // Nothing to remove is not an error: the caller gets null, as from cookies.get.
    call->answer(Json());
  }
  // Only now, since the pointers in the_one() and visible() results lead into this list.
  free_cookies(list);
}

// cookies.set: the cookie the details make, for their url's host unless a
// domain is given; nothing when the details cannot make one.
SoupCookie* cookie_of(const Json& d, const Url& url, std::string& why) {
  const std::string given = text_of(d, "domain"), given_path = text_of(d, "path");
  // A given domain always ends up with a leading dot, so "example.org" becomes ".example.org" and
  // covers subdomains. Without one the url's host is used as it is, which makes a host-only
  // cookie.
  const std::string domain = given.empty() ? url.hostname() : given.starts_with('.') ? given : "." + given;
  const std::string path = given_path.empty() ? std::string("/") : given_path;
  const std::string name = text_of(d, "name");
  // A max-age of -1 makes a session cookie; only an expirationDate below gives it an end.
  SoupCookie* c = soup_cookie_new(name.c_str(), text_of(d, "value").c_str(), domain.c_str(), path.c_str(), -1);
  if (!c) {
    why = "Failed to parse or set cookie named \"" + name + "\".";
    return nullptr;
  }
  soup_cookie_set_secure(c, d.value("secure", false) == true);
  soup_cookie_set_http_only(c, d.value("httpOnly", false) == true);
  // Any other text, or none, leaves the policy that soup_cookie_new() chose.
  std::string same_site = text_of(d, "sameSite");
  if (same_site == "no_restriction") soup_cookie_set_same_site_policy(c, SOUP_SAME_SITE_POLICY_NONE);
  else if (same_site == "lax") soup_cookie_set_same_site_policy(c, SOUP_SAME_SITE_POLICY_LAX);
  else if (same_site == "strict") soup_cookie_set_same_site_policy(c, SOUP_SAME_SITE_POLICY_STRICT);
  if (auto e = d.find("expirationDate"); e != d.end() && e->is_number()) {
    // Fractions are dropped: 1700000000.9 becomes 1700000000. For a time GLib cannot represent the
    // result is null, and the cookie stays a session cookie.
    GDateTime* at = g_date_time_new_from_unix_utc(static_cast<gint64>(std::floor(e->get<double>())));
    if (at) {
      soup_cookie_set_expires(c, at);
      g_date_time_unref(at);
    }
  }
  return c;
}

}  // namespace

// cookies.onChanged: the engine says only that something changed, so the
// cookies are read again and compared with the last reading. That happens
// only while an extension holding "cookies" runs, one reading at a time
// (changes during one are read once more after it).
struct GtkExtensionHost::CookieWatch {
  // Not owned. A reading's callback reaches the host only through a locked weak_ptr to this watch.
  GtkExtensionHost* host = nullptr;
  WebKitCookieManager* manager = nullptr;
  gulong signal = 0;
  // Empty until a first reading is in; that reading only sets the base for comparison and fires no
  // events.
  std::optional<CookieSnapshot> last;
  // `reading` holds from the request to its callback; `again` notes a change signalled in between.
  bool reading = false, again = false;
  ~CookieWatch() {
    if (signal) g_signal_handler_disconnect(manager, signal);
  }
};

void GtkExtensionHost::set_cookies(WebKitCookieManager* cookies) {
  cookies_ = cookies;
  // Disconnects the signal from the former manager, and a reading still under way finds its
  // weak_ptr expired and is dropped.
  cookie_watch_.reset();
  if (!cookies) return;
  cookie_watch_ = std::make_shared<CookieWatch>();
  cookie_watch_->host = this;
  cookie_watch_->manager = cookies;
  cookie_watch_->signal = g_signal_connect(cookies, "changed", G_CALLBACK(+[](WebKitCookieManager*, gpointer self) {
    static_cast<GtkExtensionHost*>(self)->watch_cookies(true);
  }), this);
  watch_cookies(false);
}

// With `changed` false, as from set_cookies(), a reading starts only when there is no snapshot
// yet; with true the snapshot is out of date and is read again.
void GtkExtensionHost::watch_cookies(bool changed) {
  if (!cookie_watch_) return;
  CookieWatch& w = *cookie_watch_;
  bool wanted = std::any_of(extensions_.begin(), extensions_.end(),
                            [](auto& e) { return e.second->running && has_permission(e.second->manifest, "cookies"); });
  if (!wanted) {
    // A kept snapshot would later report, as new, changes made while no extension was listening.
    w.last.reset();
    return;
  }
  if (w.reading) {
    // Several changes during one reading lead to a single further one.
    w.again = w.again || changed;
    return;
  }
  if (w.last && !changed) return;
  w.reading = true;
  // Weak, so that a pending reading does not keep the watch and its signal connection alive.
  auto* held = new std::weak_ptr<CookieWatch>(cookie_watch_);
  webkit_cookie_manager_get_all_cookies(cookies_, nullptr, +[](GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::weak_ptr<CookieWatch>> weak(static_cast<std::weak_ptr<CookieWatch>*>(data));
    GList* list = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
    CookieSnapshot now;
    for (GList* l = list; l; l = l->next) {
      Json j = cookie_json(static_cast<SoupCookie*>(l->data));
      std::string key = cookie_key(j);  // before the move: the assignment takes its value first
      now[key] = std::move(j);
    }
    free_cookies(list);
    auto w = weak->lock();
    if (!w) return;  // the host went meanwhile
    w->reading = false;
    // Compared before the old snapshot is replaced. The time is passed in seconds, as
    // g_get_real_time() counts microseconds.
    if (w->last) w->host->cookies_changed(cookie_changes(*w->last, now, static_cast<double>(g_get_real_time()) / 1e6));
    w->last = std::move(now);
    // `reading` is already false here, so this call can start the next reading; the exchange
    // clears the flag first, so it is not repeated without a new change.
    if (std::exchange(w->again, false)) w->host->watch_cookies(true);
  }, held);
}

// Each change, to the extensions that may see that cookie.
void GtkExtensionHost::cookies_changed(const std::vector<CookieChange>& changes) {
  // The same may_touch_cookie() test as in visible(), so an event does not tell of a cookie that
  // cookies.getAll would leave out.
  for (auto& [id, e] : extensions_) {
    if (!e->running || !has_permission(e->manifest, "cookies")) continue;
    for (const CookieChange& c : changes)
      if (may_touch_cookie(e->manifest, e->load.sites, c.cookie))
        fire_event(*e, "cookies.onChanged",
                   Json::array({{{"removed", c.removed}, {"cookie", c.cookie}, {"cause", c.cause}}}));
  }
}

// Store lists and refusals are answered at once. The other calls go to the engine: get, getAll and
// remove end in got_cookies(), set in the callback at the end.
void GtkExtensionHost::cookies_call(Link& from, Extension& e, const std::string& method, const Json& args,
                                    JSCContext* ctx, WebKitScriptMessageReply* reply_to) {
  auto fail_with = [&](const std::string& why) {
    webkit_script_message_reply_return_error_message(reply_to, why.c_str());
  };
  // Only the extension's own pages hold the cookies API.
  if (from.attached->page_of.empty() || !cookies_) return fail_with("Unsupported: " + method);
  // Missing details count as an empty object: getAll then lists every cookie the extension may
  // see.
  Json details = args.is_object() && args.contains("details") && args["details"].is_object() ? args["details"]
                                                                                               : Json::object();
  if (method == "cookies.getAllCookieStores") {
    return reply(reply_to, ctx, Json{{"v", Json::array({{{"id", "0"}, {"tabIds", Json::array()}}})}});
  }
  auto call = std::make_unique<CookieCall>();
  call->alive = alive_;
  call->manifest = e.manifest;
  call->sites = e.load.sites;
  call->method = method;
  call->details = details;
  call->ctx = GObjectPtr<JSCContext>::ref(ctx);
  call->reply = webkit_script_message_reply_ref(reply_to);
  std::string url = text_of(details, "url");
  if (method == "cookies.getAll" && url.empty()) {
    // Ownership passes to got_cookies() with release(). There is no url to check here, so
    // visible() alone applies the host permissions.
    webkit_cookie_manager_get_all_cookies(cookies_, nullptr, got_cookies, call.release());
    return;
  }
  auto parsed = parse_url(url);
  if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) return call->refuse("Invalid url: " + url);
  if (!may_reach_url(e.manifest, e.load.sites, url)) return call->refuse("No host permissions for cookies at url: \"" + url + "\".");
  if (method == "cookies.get" || method == "cookies.remove" || method == "cookies.getAll") {
    webkit_cookie_manager_get_cookies(cookies_, url.c_str(), nullptr, got_cookies, call.release());
    return;
  }
  if (method != "cookies.set") return call->refuse("Unsupported: " + method);
  std::string why;
  SoupCookie* c = cookie_of(details, *parsed, why);
  if (!c) return call->refuse(why);
  Json made = cookie_json(c);
  // Checking the url is not enough, because details.domain can name another site than the url's
  // host; the finished cookie is checked as well.
  if (!may_touch_cookie(e.manifest, e.load.sites, made)) {
    soup_cookie_free(c);
    return call->refuse("No host permissions for cookies at url: \"" + url + "\".");
  }
  // From here the details are the answer: the caller gets the cookie as it was made, once the
  // engine has stored it.
  call->details = made;
  webkit_cookie_manager_add_cookie(cookies_, c, nullptr, +[](GObject* s, GAsyncResult* r, gpointer d) {
    std::unique_ptr<CookieCall> c(static_cast<CookieCall*>(d));
    GError* error = nullptr;
    const bool ok = webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(s), r, &error);
    if (c->alive.expired()) return g_clear_error(&error);
    if (ok) c->answer(c->details);
    else c->refuse(error ? error->message : "The cookie was not set.");
    g_clear_error(&error);
  }, call.release());
  // The engine does not take over the cookie, so it is freed here without waiting for the
  // callback.
  soup_cookie_free(c);
}

}  // namespace vesk::gtk
