// contextMenus.* of the extension host: the items each extension adds, put
// in a page view's context menu as the engine opens it, and onClicked in the
// extension's pages when the person picks one.
#include <algorithm>

#include "extensions/tab_rules.h"
#include "platform/gtk/gtk_ext_parts.h"

namespace vesk::gtk {

using namespace ext_detail;

namespace {

constexpr std::size_t kMaxItems = 1000;

// What a pick of an item needs once the menu is gone.
struct Pick {
  GtkExtensionHost* host;
  WebKitWebView* view;
  std::string id;
  Json info;  // carries the item's id
};

}  // namespace

void GtkExtensionHost::menus_call(Extension& e, const std::string& method, const Json& args, JSCContext* ctx,
                                  WebKitScriptMessageReply* reply_to) {
  auto fail_with = [&](const std::string& message) {
    webkit_script_message_reply_return_error_message(reply_to, message.c_str());
  };
  if (!has_permission(e.manifest, "contextMenus")) return fail_with("Unsupported: " + method);
  auto& items = menus_[e.load.id];
  Json id = arg_of(args, "id");
  auto found = std::find_if(items.begin(), items.end(), [&](const MenuItem& m) { return m.id == id; });
  if (method == "contextMenus.create") {
    if (found != items.end()) return fail_with("Cannot create item with duplicate id " + id.dump());
    if (items.size() >= kMaxItems) return fail_with("Too many menu items.");
    auto item = menu_item_from(arg_of(args, "props"), id);
    if (!item) return fail_with(item.error());
    items.push_back(std::move(*item));
  } else if (method == "contextMenus.update") {
    if (found == items.end()) return fail_with("Cannot find menu item with id " + id.dump());
    auto item = updated_menu_item(*found, arg_of(args, "props"));
    if (!item) return fail_with(item.error());
    *found = std::move(*item);
  } else if (method == "contextMenus.remove") {
    if (found == items.end()) return fail_with("Cannot find menu item with id " + id.dump());
    items.erase(found);
  } else if (method == "contextMenus.removeAll") {
    items.clear();
  } else {
    return fail_with("Unsupported: " + method);
  }
  answer(reply_to, ctx, Json{{"v", nullptr}});
}

void GtkExtensionHost::add_menu_items(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit) {
  MenuPlace place{.link = webkit_hit_test_result_context_is_link(hit) != FALSE,
                  .selection = webkit_hit_test_result_context_is_selection(hit) != FALSE};
  const char* link = place.link ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
  bool separated = false;
  for (auto& [id, items] : menus_) {
    auto e = extensions_.find(id);
    if (e == extensions_.end() || !e->second->running) continue;
    // Only on pages the person lets it run on.
    if (e->second->load.sites && !may_reach_url(Json::object({{"host_permissions", {"<all_urls>"}}}),
                                                e->second->load.sites, view_uri(view)))
      continue;
    for (const MenuItem& item : items) {
      if (!menu_item_shows(item, place)) continue;
      if (!separated) webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
      separated = true;
      Json info = {{"menuItemId", item.id}, {"pageUrl", view_uri(view)}, {"frameUrl", view_uri(view)},
                   {"editable", false}};
      if (link) info["linkUrl"] = link;
      auto* pick = new Pick{this, view, id, std::move(info)};
      GSimpleAction* action = g_simple_action_new(("ext-menu-" + std::to_string(next_request_++)).c_str(), nullptr);
      g_simple_action_set_enabled(action, item.enabled);
      g_signal_connect_data(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer p) {
        auto* pick = static_cast<Pick*>(p);
        pick->host->menu_clicked(pick->view, pick->id, pick->info);
      }), pick, [](gpointer p, GClosure*) { delete static_cast<Pick*>(p); }, GConnectFlags(0));
      std::string label = menu_item_label(item, "…");
      webkit_context_menu_append(menu, webkit_context_menu_item_new_from_gaction(G_ACTION(action), label.c_str(), nullptr));
      g_object_unref(action);
    }
  }
}

void GtkExtensionHost::menu_clicked(WebKitWebView* view, const std::string& id, const Json& info) {
  // The view may have gone while the menu was open.
  Attached* at = nullptr;
  for (auto& a : attached_)
    if (a->view == view && a->page_of.empty()) at = a.get();
  if (!at) return;
  struct Click {
    GtkExtensionHost* host;
    std::weak_ptr<bool> alive;  // the host may go before the page answers
    unsigned tab;
    std::string id;
    Json info;
  };
  auto* click = new Click{this, alive_, at->serial, id, info};
  // The selected text, read from the page as it is now.
  webkit_web_view_evaluate_javascript(
      view, "String(getSelection())", -1, world_of(id).c_str(), nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Click> p(static_cast<Click*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (error) g_error_free(error);
        if (value) {
          char* text = jsc_value_to_string(value);
          if (text && *text) p->info["selectionText"] = text;
          g_free(text);
          g_object_unref(value);
        }
        if (p->alive.expired()) return;
        GtkExtensionHost& host = *p->host;
        auto e = host.extensions_.find(p->id);
        if (e == host.extensions_.end() || !e->second->running) return;
        Json tab;
        if (host.tabs_)
          for (const TabPlace& place : host.tabs_->places())
            if (auto seen = host.seen_.find(place.id); place.id == p->tab && seen != host.seen_.end()) {
              WebKitWebView* v = seen->second->attached->view;
              const char* title = webkit_web_view_get_title(v);
              TabFacts facts{.id = place.id, .index = place.index, .active = place.active,
                             .loading = webkit_web_view_is_loading(v) != FALSE, .url = view_uri(v),
                             .title = title ? title : ""};
              tab = tab_object(facts, may_see_tab_details(e->second->manifest, e->second->load.sites, facts.url));
            }
        host.fire_event(*e->second, "contextMenus.onClicked", Json::array({p->info, tab}));
      },
      click);
}

}  // namespace vesk::gtk
