// contextMenus.* of the extension host: the items each extension adds (kept
// in its data between runs when its background comes and goes), put in a
// page view's context menu as the engine opens it, with their sub-menus and
// check marks, and onClicked in the extension's pages when the person picks
// one.
#include <algorithm>
#include <system_error>
#include <utility>

#include "extensions/tab_rules.h"
#include "platform/gtk/gtk_ext_parts.h"
#include "util/files.h"

namespace vesk::gtk {

using namespace ext_detail;

namespace {

// What a pick of an item needs once the menu is gone.
struct Pick {
  GtkExtensionHost* host;
  WebKitWebView* view;
  std::string id;
  Json info;  // carries the item's id
};

// The file an extension's items are kept in between two runs.
fs::path menus_file(const ExtensionLoad& load) {
  return load.storage_file.empty() ? fs::path() : extension_side_file(load.storage_file, "menus");
}

constexpr std::size_t kMaxMenusFile = std::size_t(1) << 20;

}  // namespace

void GtkExtensionHost::load_menus(Extension& e) {
  menus_.erase(e.load.id);
  fs::path file = menus_file(e.load);
  if (file.empty() || !menus_are_kept(e.manifest)) return;
  auto text = read_file(file, kMaxMenusFile);
  auto kept = text ? parse_json(*text) : std::nullopt;
  if (kept) menus_[e.load.id] = MenuItems::from_json(*kept);
}

void GtkExtensionHost::save_menus(Extension& e) {
  if (!std::exchange(e.menus_unsaved, false)) return;
  fs::path file = menus_file(e.load);
  if (file.empty()) return;
  auto it = menus_.find(e.load.id);
  std::error_code ec;
  if (it == menus_.end() || it->second.empty()) {
    fs::remove(file, ec);
    return;
  }
  fs::create_directories(file.parent_path(), ec);
  if (auto saved = write_file_atomic(file, it->second.to_json().dump()); !saved)
    g_warning("extension %s: menu items not written: %s", e.load.id.c_str(), saved.error().c_str());
}

void GtkExtensionHost::menus_changed(Extension& e) {
  if (!menus_are_kept(e.manifest)) return;
  e.menus_unsaved = true;
  save_storage_later(e);
}

void GtkExtensionHost::menus_call(Extension& e, const std::string& method, const Json& args, JSCContext* ctx,
                                  WebKitScriptMessageReply* reply_to) {
  if (!has_permission(e.manifest, "contextMenus"))
    return webkit_script_message_reply_return_error_message(reply_to, ("Unsupported: " + method).c_str());
  MenuItems& items = menus_[e.load.id];
  Json id = arg_of(args, "id");
  Result<void> done = fail("Unsupported: " + method);
  if (method == "contextMenus.create") done = items.create(arg_of(args, "props"), id);
  else if (method == "contextMenus.update") done = items.update(id, arg_of(args, "props"));
  else if (method == "contextMenus.remove") done = items.remove(id);
  else if (method == "contextMenus.removeAll") items.clear(), done = {};
  if (!done) return webkit_script_message_reply_return_error_message(reply_to, done.error().c_str());
  menus_changed(e);
  answer(reply_to, ctx, Json{{"v", nullptr}});
}

// The engine says nothing of the selection when it opens a menu. The page's
// own contextmenu event comes first, in the same order as the menu: a
// script in a world of the browser's own sends the selection then. The page
// cannot reach that world; a page that stops the event leaves "…".
constexpr const char* kSelectionWorld = "vesk-selection";
constexpr const char* kSelectionHandler = "veskselection";
constexpr std::size_t kMaxSelected = 1024;

void GtkExtensionHost::watch_selection(Attached& a) {
  add_user_script(a.ucm.get(),
                  "addEventListener('contextmenu', function () { try { window.webkit.messageHandlers." +
                      std::string(kSelectionHandler) + ".postMessage(String(getSelection()).slice(0, " +
                      std::to_string(kMaxSelected) + ")); } catch (e) {} }, true);",
                  {.world = kSelectionWorld, .all_frames = true});
  webkit_user_content_manager_register_script_message_handler(a.ucm.get(), kSelectionHandler, kSelectionWorld);
  a.selection_signal = g_signal_connect(
      a.ucm.get(), (std::string("script-message-received::") + kSelectionHandler).c_str(),
      G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, gpointer data) {
        auto* to = static_cast<Attached*>(data);
        char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
        to->selected = text ? std::string(text).substr(0, kMaxSelected) : "";
        g_free(text);
      }),
      &a);
}

void GtkExtensionHost::unwatch_selection(Attached& a) {
  if (!a.selection_signal) return;
  g_signal_handler_disconnect(a.ucm.get(), a.selection_signal);
  webkit_user_content_manager_unregister_script_message_handler(a.ucm.get(), kSelectionHandler, kSelectionWorld);
  a.selection_signal = 0;
}

MenuPlace GtkExtensionHost::menu_place(WebKitWebView* view, WebKitHitTestResult* hit) {
  MenuPlace place{.link = webkit_hit_test_result_context_is_link(hit) != FALSE,
                  .selection = webkit_hit_test_result_context_is_selection(hit) != FALSE,
                  .page_url = view_uri(view)};
  for (auto& a : attached_)
    if (a->view == view) {
      std::string selected = std::exchange(a->selected, {});
      if (place.selection) place.selected = std::move(selected);
    }
  return place;
}

void GtkExtensionHost::add_menu_items(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit) {
  MenuPlace place = menu_place(view, hit);
  const char* link = place.link ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
  if (link) place.link_url = link;
  bool separated = false;
  for (auto& [id, items] : menus_) {
    auto e = extensions_.find(id);
    if (e == extensions_.end() || !e->second->running) continue;
    // Only on pages the person lets it run on.
    if (!kept_to_url(e->second->load.sites, view_uri(view))) continue;
    Json info = {{"pageUrl", view_uri(view)}, {"frameUrl", view_uri(view)}, {"editable", false}};
    if (link) info["linkUrl"] = link;
    WebKitContextMenu* level = webkit_context_menu_new();
    add_menu_level(view, level, id, items, Json(), place, info);
    std::vector<WebKitContextMenuItem*> made;
    for (GList* l = webkit_context_menu_get_items(level); l; l = l->next)
      made.push_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(l->data)));
    if (!made.empty() && !separated) webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    separated = separated || !made.empty();
    std::size_t shown = std::count_if(made.begin(), made.end(), [](auto* i) { return !webkit_context_menu_item_is_separator(i); });
    std::string group = shown > 1 ? menu_group_title(e->second->manifest, e->second->messages) : "";
    if (!group.empty()) {
      // More than one item: under the extension's name, as Chrome gathers them.
      webkit_context_menu_append(menu, webkit_context_menu_item_new_with_submenu(group.c_str(), level));
    } else {
      for (WebKitContextMenuItem* item : made) {
        webkit_context_menu_remove(level, item);
        webkit_context_menu_append(menu, item);
      }
    }
    for (WebKitContextMenuItem* item : made) g_object_unref(item);
    g_object_unref(level);
  }
}

// The items under `parent` that show at `place`; an item with items of its
// own that show is a sub-menu.
void GtkExtensionHost::add_menu_level(WebKitWebView* view, WebKitContextMenu* menu, const std::string& id,
                                      const MenuItems& items, const Json& parent, const MenuPlace& place,
                                      const Json& info) {
  for (const MenuItem* item : items.children(parent)) {
    if (!menu_item_shows(*item, place)) continue;
    if (item->type == MenuItemType::Separator) {
      webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
      continue;
    }
    std::string label = menu_item_label(*item, place.selected.empty() ? "…" : place.selected);
    // A parent that is not enabled is a greyed item: its sub-menu does not open.
    WebKitContextMenu* sub = webkit_context_menu_new();
    if (item->enabled) add_menu_level(view, sub, id, items, item->id, place, info);
    bool has_items = webkit_context_menu_get_n_items(sub) > 0;
    if (has_items) webkit_context_menu_append(menu, webkit_context_menu_item_new_with_submenu(label.c_str(), sub));
    g_object_unref(sub);
    if (has_items) continue;
    Json picked = info;
    picked["menuItemId"] = item->id;
    if (!item->parent.is_null()) picked["parentMenuItemId"] = item->parent;
    auto* pick = new Pick{this, view, id, std::move(picked)};
    std::string name = "ext-menu-" + std::to_string(next_request_++);
    // A checkbox or radio item carries its state: the menu shows it checked.
    bool checkable = item->type == MenuItemType::Checkbox || item->type == MenuItemType::Radio;
    GSimpleAction* action = checkable ? g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(item->checked))
                                      : g_simple_action_new(name.c_str(), nullptr);
    g_simple_action_set_enabled(action, item->enabled);
    g_signal_connect_data(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer p) {
      auto* pick = static_cast<Pick*>(p);
      pick->host->menu_clicked(pick->view, pick->id, pick->info);
    }), pick, [](gpointer p, GClosure*) { delete static_cast<Pick*>(p); }, GConnectFlags(0));
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_gaction(G_ACTION(action), label.c_str(), nullptr));
    g_object_unref(action);
  }
}

void GtkExtensionHost::menu_clicked(WebKitWebView* view, const std::string& id, const Json& info) {
  // The view may have gone while the menu was open.
  Attached* at = nullptr;
  for (auto& a : attached_)
    if (a->view == view && a->page_of.empty()) at = a.get();
  if (!at) return;
  Json picked = info;
  auto e = extensions_.find(id);
  auto items = menus_.find(id);
  if (e == extensions_.end() || items == menus_.end()) return;
  // A checkbox turns over, a radio item is chosen, as the person sees it.
  if (auto done = items->second.pick(info["menuItemId"]); done && done->checkable) {
    picked["checked"] = done->checked;
    picked["wasChecked"] = done->was_checked;
    menus_changed(*e->second);
  }
  // Picking its item is the person's gesture in that tab: activeTab.
  grant_in_tab(*e->second, at->serial, view_uri(view));
  struct Click {
    GtkExtensionHost* host;
    std::weak_ptr<bool> alive;  // the host may go before the page answers
    unsigned tab;
    std::string id;
    Json info;
  };
  auto* click = new Click{this, alive_, at->serial, id, std::move(picked)};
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
              tab = tab_object(facts, host.sees_details(*e->second, facts));
            }
        host.fire_event(*e->second, "contextMenus.onClicked", Json::array({p->info, tab}));
      },
      click);
}

}  // namespace vesk::gtk
