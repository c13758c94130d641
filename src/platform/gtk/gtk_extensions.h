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
#include <string>
#include <vector>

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
  std::vector<std::string> rule_notes(const std::string& id) override { return rules_->notes(id); }

  // A page view (not private): every running extension's content scripts,
  // now and as they come and go.
  void attach_content(WebKitWebView* view, WebKitUserContentManager* ucm);
  // A view that shows pages of extension `id`: that extension's API in its
  // pages' own world.
  void attach_page(const std::string& id, WebKitWebView* view, WebKitUserContentManager* ucm);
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

  WebKitWebContext* context_;
  ViewMaker make_view_;
  std::unique_ptr<ExtensionRules> rules_;
  std::map<std::string, std::unique_ptr<Extension>> extensions_;
  std::vector<std::unique_ptr<Attached>> attached_;
  unsigned next_serial_ = 1;
  std::uint64_t next_request_ = 1;
  struct Pending;
  std::map<std::uint64_t, std::unique_ptr<Pending>> pending_;
};

}  // namespace vesk::gtk
