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
#include <string>
#include <vector>

#include "extensions/context_menus.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/web_view.h"
#include "util/json.h"

namespace vesk::gtk {

class GtkExtensionHost final : public ExtensionHost {
 public:
  using ViewMaker = std::function<Result<std::unique_ptr<View>>(ViewSpec)>;
  GtkExtensionHost(WebKitWebContext* context, ViewMaker make_view);
  ~GtkExtensionHost() override;

  Result<std::string> add(const ExtensionLoad& load) override;
  void enable(const std::string& id, bool on) override;
  void remove(const std::string& id) override;
  std::optional<unsigned> tab_id(View& view) override;
  void set_tabs(ExtensionTabs* tabs) override { tabs_ = tabs; }
  void tabs_changed() override;
  void action_clicked(const std::string& id) override;
  void command(const std::string& id, const std::string& name) override;

  // A page view (not private): every running extension's content scripts,
  // now and as they come and go.
  void attach_content(WebKitWebView* view, WebKitUserContentManager* ucm);
  // A view that shows pages of extension `id`: that extension's API in its
  // pages' own world.
  void attach_page(const std::string& id, WebKitWebView* view, WebKitUserContentManager* ucm);
  // A page view's context menu opens: the items extensions added for it.
  void add_menu_items(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit);
  void detach(WebKitWebView* view);

  struct Extension;
  struct Attached;
  struct Link;

 private:
  void serve(WebKitURISchemeRequest* request);
  void build_content(Extension& e);
  void link(Extension& e, Attached& a);
  void unlink(Extension& e, Attached& a);
  void start_background(Extension& e);
  static gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data);
  void call(Link& from, const std::string& body, JSCContext* ctx, WebKitScriptMessageReply* reply);
  static void reply(WebKitScriptMessageReply* reply, JSCContext* ctx, const Json& value);
  bool deliver(Attached& to, const std::string& world, const std::string& script);
  void send_message(Link& from, const Json& args, JSCContext* ctx, WebKitScriptMessageReply* reply,
                    std::optional<unsigned> tab);
  void respond(Link& from, const Json& args);
  void storage_call(Extension& e, const std::string& method, const Json& args, JSCContext* ctx,
                    WebKitScriptMessageReply* reply);
  void storage_changed(Extension& e, const Json& changes);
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
  // contextMenus.* (gtk_ext_menus.cpp).
  void menus_call(Extension& e, const std::string& method, const Json& args, JSCContext* ctx,
                  WebKitScriptMessageReply* reply);
  void menu_clicked(WebKitWebView* view, const std::string& id, const Json& item, const Json& info);
  struct TabSeen;
  struct Action;

  ExtensionTabs* tabs_ = nullptr;
  std::map<unsigned, std::unique_ptr<TabSeen>> seen_;  // the tabs as extensions last heard of them
  std::optional<unsigned> seen_active_;
  std::map<std::string, std::unique_ptr<Action>> actions_;
  std::map<std::string, std::vector<MenuItem>> menus_;

  WebKitWebContext* context_;
  ViewMaker make_view_;
  std::map<std::string, std::unique_ptr<Extension>> extensions_;
  std::vector<std::unique_ptr<Attached>> attached_;
  unsigned next_serial_ = 1;
  std::uint64_t next_request_ = 1;
  struct Pending;
  std::map<std::uint64_t, std::unique_ptr<Pending>> pending_;
};

}  // namespace vesk::gtk
