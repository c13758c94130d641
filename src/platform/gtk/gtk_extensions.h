#pragma once
// The WebExtension host on WebKitGTK: extension pages on the private
// "chrome-extension" scheme (host = the extension's id), content scripts in
// one script world per extension, the background page in a hidden view, and
// the extension API over a message handler that exists only in that world
// or in that extension's own pages.
#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "extensions/active_tab_rules.h"
#include "extensions/context_menus.h"
#include "extensions/cookie_rules.h"
#include "extensions/tab_rules.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_ext_dnr.h"
#include "platform/web_view.h"
#include "util/json.h"

namespace vesk::gtk {

class GtkExtensionHost final : public ExtensionHost {
 public:
  using ViewMaker = std::function<Result<std::unique_ptr<View>>(ViewSpec)>;
  // `filter_dir`: where the engine keeps the extensions' compiled rule lists.
  GtkExtensionHost(WebKitWebContext* context, ViewMaker make_view, std::filesystem::path filter_dir);
  ~GtkExtensionHost() override;

  Result<std::string> add(const ExtensionLoad& load) override;
  void enable(const std::string& id, bool on) override;
  void remove(const std::string& id) override;
  std::optional<unsigned> tab_id(View& view) override;
  void set_tabs(ExtensionTabs* tabs) override { tabs_ = tabs; }
  void tabs_changed() override;
  void set_downloads(ExtensionDownloads* downloads) override;
  void downloads_changed() override;
  void action_clicked(const std::string& id) override;
  void window_focus(bool focused) override;
  void command(const std::string& id, const std::string& name) override;
  void grant_active_tab(const std::string& id) override;
  void hold_backgrounds(bool held) override;
  // The normal session's cookies, for cookies.* (a private tab's are never
  // reachable).
  void set_cookies(WebKitCookieManager* cookies);
  void set_open_options(std::function<void(const std::string& id)> open) override;
  std::vector<std::string> rule_notes(const std::string& id) override { return rules_->notes(id); }

  // A page view (not private): every running extension's content scripts,
  // now and as they come and go.
  void attach_content(WebKitWebView* view, WebKitUserContentManager* ucm);
  // A view that shows pages of extension `id`: that extension's API in its
  // pages' own world.
  void attach_page(const std::string& id, WebKitWebView* view, WebKitUserContentManager* ucm);
  // A page view's context menu opens: the items extensions added for it.
  void add_menu_items(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit);
  // Where a menu opens: its context, and the selection the page told as it
  // opened (taken: the next menu gets its own).
  MenuPlace menu_place(WebKitWebView* view, WebKitHitTestResult* hit);
  void detach(WebKitWebView* view);
  // The extensions' blocking rules in the page views.
  ExtensionRules& rules() { return *rules_; }

  struct Extension;
  struct Attached;
  struct Link;

 private:
  void serve(WebKitURISchemeRequest* request);
  void build_content(Extension& e);
  void link(Extension& e, Attached& a);
  void unlink(Extension& e, Attached& a);
  void start_background(Extension& e);
  void cookies_call(Link& from, Extension& e, const std::string& method, const Json& args, JSCContext* ctx,
                    WebKitScriptMessageReply* reply);
  // cookies.onChanged (gtk_ext_cookies.cpp): the cookies read again when
  // the engine says they changed (or first, for a baseline).
  struct CookieWatch;
  void watch_cookies(bool changed);
  void cookies_changed(const std::vector<CookieChange>& changes);
  std::shared_ptr<CookieWatch> cookie_watch_;
  void save_storage_later(Extension& e);
  void save_storage(Extension& e);
  void wake_background(const std::string& id);
  static gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data);
  void call(Link& from, const std::string& body, JSCContext* ctx, WebKitScriptMessageReply* reply);
  static void reply(WebKitScriptMessageReply* reply, JSCContext* ctx, const Json& value);
  bool deliver(Attached& to, const std::string& world, const std::string& script);
  void send_message(Link& from, const Json& args, JSCContext* ctx, WebKitScriptMessageReply* reply,
                    std::optional<unsigned> tab);
  void respond(Link& from, const Json& args);
  void storage_call(Extension& e, const std::string& method, const Json& args, JSCContext* ctx,
                    WebKitScriptMessageReply* reply);
  void storage_changed(Extension& e, const std::string& area, const Json& changes);
  // Messages waiting for an answer from `a` (of extension `id`, or of any
  // extension when empty) that can no longer come.
  void answers_gone(const Attached& a, const std::string& id);

  // tabs.*, scripting.*, action.* and their events (gtk_ext_tabs.cpp).
  void tabs_call(Link& from, Extension& e, const std::string& method, const Json& args, JSCContext* ctx,
                 WebKitScriptMessageReply* reply);
  void script_call(Extension& e, const std::string& method, const Json& args, JSCContext* ctx,
                   WebKitScriptMessageReply* reply);
  void action_call(Extension& e, const std::string& method, const Json& args, JSCContext* ctx,
                   WebKitScriptMessageReply* reply);
  void watch_tab(Attached& a);
  void unwatch_tab(WebKitWebView* view);
  void tab_updated(Attached& a, const Json& change);
  void tab_event(const std::string& name, const std::function<Json(Extension&)>& args);
  void show_action(Extension& e);
  void fire_with_tab(const std::string& id, const std::string& event, Json args);
  // The active tab as extensions see it, with its view, if it has one.
  std::optional<std::pair<TabPlace, Attached*>> active_tab();
  // downloads.* and its events (gtk_ext_downloads.cpp).
  void downloads_call(Link& from, Extension& e, const std::string& method, const Json& args, JSCContext* ctx,
                      WebKitScriptMessageReply* reply);
  struct DownloadSeen;
  ExtensionDownloads* downloads_ = nullptr;
  std::map<unsigned, std::unique_ptr<DownloadSeen>> downloads_seen_;  // the list as extensions last heard of it
  std::vector<Json> downloads_as_seen() const;  // the items of downloads_seen_, for search and the running limit
  bool diffing_downloads_ = false;
  // contextMenus.* (gtk_ext_menus.cpp).
  void menus_call(Extension& e, const std::string& method, const Json& args, JSCContext* ctx,
                  WebKitScriptMessageReply* reply);
  void menu_clicked(WebKitWebView* view, const std::string& id, const Json& info);
  // Tells the host a page view's selection as the person opens its context menu.
  void watch_selection(Attached& a);
  void unwatch_selection(Attached& a);
  void add_menu_level(WebKitWebView* view, WebKitContextMenu* menu, const std::string& id, const MenuItems& items,
                      const Json& parent, const MenuPlace& place, const Json& info);
  // Its items as kept when it last ran, and written back a moment after a change.
  void load_menus(Extension& e);
  void save_menus(Extension& e);
  void menus_changed(Extension& e);
  struct TabSeen;
  struct Action;
  // activeTab (gtk_ext_active_tab.cpp): the grant of a gesture in `tab`, and
  // whether the extension may script a tab's page or see its details.
  void grant_in_tab(Extension& e, unsigned tab, const std::string& url);
  bool reaches(const Extension& e, unsigned tab, const std::string& url) const;
  bool sees_details(const Extension& e, const TabFacts& tab) const;
  ActiveTabGrants active_tabs_;

  ExtensionTabs* tabs_ = nullptr;
  std::map<unsigned, std::unique_ptr<TabSeen>> seen_;  // the tabs as extensions last heard of them
  std::optional<unsigned> seen_active_;
  std::map<std::string, std::unique_ptr<Action>> actions_;
  std::map<std::string, MenuItems> menus_;
  // The areas beyond messages and storage.local: true when `method` is
  // theirs (and answered).
  bool more_call(Extension& e, Link& from, const std::string& method, const Json& args, JSCContext* ctx,
                 WebKitScriptMessageReply* reply);
  // An event for the listeners of every page of the extension (its
  // background first among them): runtime.onInstalled, alarms.onAlarm, ….
  void fire_event(Extension& e, const std::string& name, const Json& args);
  void prepare_start(Extension& e);
  // Its alarms, as kept when it last ran.
  void start_alarms(Extension& e);
  // Ports: runtime.connect (and tabs.connect), their messages, their ends.
  struct Channel;
  void port_connect(Link& from, const Json& args, JSCContext* ctx, WebKitScriptMessageReply* reply);
  void port_post(Link& from, const Json& args);
  void port_disconnect(Link& from, const Json& args);
  // The ends in `a` (of extension `id`, or any when empty; of its documents
  // before `before`, or all) are gone: their channels tell the other side.
  void ports_gone(const Attached& a, const std::string& id, unsigned before = ~0u);
  static void on_commit(WebKitWebView* view, WebKitLoadEvent event, gpointer attached);

  WebKitWebContext* context_;
  ViewMaker make_view_;
  std::unique_ptr<ExtensionRules> rules_;
  std::map<std::string, std::unique_ptr<Extension>> extensions_;
  std::vector<std::unique_ptr<Attached>> attached_;
  bool backgrounds_held_ = false;
  bool window_focused_ = true;  // what windows.onFocusChanged last said
  WebKitCookieManager* cookies_ = nullptr;
  // Answers the engine gives later check that the host is still there.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  unsigned next_serial_ = 1;
  std::uint64_t next_request_ = 1;
  struct Pending;
  std::map<std::uint64_t, std::unique_ptr<Pending>> pending_;
  std::map<std::uint64_t, std::unique_ptr<Channel>> channels_;
  std::uint64_t next_channel_ = 1;
  std::set<std::string> started_;  // the extensions started since the program started
  std::function<void(const std::string&)> open_options_;
};

}  // namespace vesk::gtk
