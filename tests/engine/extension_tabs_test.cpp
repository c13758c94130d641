// Extensions and the browser's tabs on real WebKit: the background finds a
// tab with tabs.query and talks to its content script; scripting runs only
// on sites the extension holds; a tab it opens is reported loaded and can be
// closed; the badge its background sets reaches the browser.
#include <webkit/webkit.h>

#include <map>

#include "engine_fixture.h"
#include "loopback_server.h"
#include "platform/gtk/gtk_extensions.h"
#include "platform/gtk/gtk_platform.h"
#include "util/files.h"

namespace vesk::testing {
namespace {

constexpr const char* kId = "aaaabbbbccccddddeeeeffffgggghhhh";
constexpr const char* kMenuer = "kkkkllllmmmmnnnnooooppppaaaabbbb";  // menus and activeTab

constexpr const char* kPage =
    "<!doctype html><title>page</title><body><script>window.pageVar = 1;</script></body>";

// The browser's side of tabs for the host: the test's page views, in order,
// the first active.
struct TestTabs final : ExtensionTabs {
  std::function<View*(const std::string&)> open_view;
  std::vector<View*> tabs;
  std::size_t active = 0;
  ExtensionHost* host = nullptr;
  std::vector<std::pair<std::string, ActionLook>> looks;

  std::vector<TabPlace> places() override {
    std::vector<TabPlace> out;
    for (std::size_t i = 0; i < tabs.size(); ++i)
      if (auto id = host->tab_id(*tabs[i])) out.push_back({*id, static_cast<int>(out.size()), i == active});
    return out;
  }
  View* find(unsigned id) {
    for (View* v : tabs)
      if (host->tab_id(*v) == id) return v;
    return nullptr;
  }
  Result<unsigned> open(const std::string& url, bool) override {
    View* v = open_view(url);
    tabs.push_back(v);
    return *host->tab_id(*v);
  }
  Result<void> go(unsigned id, const std::string& url) override {
    View* v = find(id);
    if (!v) return fail("no tab");
    v->load_url(url);
    return {};
  }
  Result<void> activate(unsigned id) override {
    for (std::size_t i = 0; i < tabs.size(); ++i)
      if (host->tab_id(*tabs[i]) == id) active = i;
    return {};
  }
  Result<void> close(unsigned id) override {
    std::erase_if(tabs, [&](View* v) { return host->tab_id(*v) == id; });
    host->tabs_changed();
    return {};
  }
  void action_changed(const std::string& id, const ActionLook& look) override { looks.emplace_back(id, look); }
};

class ExtensionsEngineTabs : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    tabs.host = &context->extensions();
    tabs.open_view = [this](const std::string& url) {
      View* v = make_view(ViewKind::Content, {});
      v->load_url(url);
      return v;
    };
    context->extensions().set_tabs(&tabs);
    add_extension(kId, "tabber");
  }
  void TearDown() override {
    context->extensions().set_tabs(nullptr);
    EngineTest::TearDown();
  }
  // A page tab at `url`, loaded (null at the time limit, and no tab).
  View* tab(const std::string& url) {
    View* v = load_page(url, 20000);
    EXPECT_TRUE(v) << url;
    if (!v) return nullptr;
    tabs.tabs.push_back(v);
    context->extensions().tabs_changed();
    return v;
  }
  // Runs one step of the extension's test page; its title once done. The
  // page stays open to the end (its title kept by the view's own handler).
  std::string step(const std::string& name, const std::string& id = kId) {
    return extension_page_title(id, "test.html?" + name, name + ":");
  }
  std::string local(const std::string& path) { return server.base() + path; }
  // Menuer alone (tabber's own items out of the way) and a page tab, once
  // its background has made its menu items.
  View* menuer_tab() {
    context->extensions().remove(kId);
    add_extension(kMenuer, "menuer");
    View* v = tab(local("/page"));
    std::string heard;
    EXPECT_TRUE(spin_until([&] { return (heard = step("heard", kMenuer)).find("made") != std::string::npos; }, 20000))
        << heard;
    return v;
  }
  // The browser quits and starts again on the same data: no tabs, a new host.
  void restart() {
    context->extensions().set_tabs(nullptr);
    tabs.tabs.clear();
    views.clear();
    context.reset();
    open_context();
    tabs.host = &context->extensions();
    context->extensions().set_tabs(&tabs);
  }
  // The context menu of a page view at the place a hit gives.
  gtk::GObjectPtr<WebKitContextMenu> open_menu(View* v, guint where = WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT) {
    auto* hit = WEBKIT_HIT_TEST_RESULT(g_object_new(WEBKIT_TYPE_HIT_TEST_RESULT, "context", where, nullptr));
    gtk::GObjectPtr<WebKitContextMenu> menu(webkit_context_menu_new());
    dynamic_cast<gtk::GtkExtensionHost&>(context->extensions()).add_menu_items(gtk::engine_view_of(*v), menu.get(), hit);
    g_object_unref(hit);
    return menu;
  }
  LoopbackServer server{{{"/page", {.body = kPage}}}};
  TestTabs tabs;
};

TEST_F(ExtensionsEngineTabs, TheBackgroundFindsATabAndTalksToItsContentScript) {
  tab(local("/page"));
  EXPECT_EQ(step("relay"), R"(relay:{"n":1,"reply":{"fromExtension":true,"pong":5,"title":"page"},"url":"/page"})");
}

// Within its host permissions (127.0.0.1) the function runs in the
// extension's world (the page's globals unseen) and its result comes back;
// on another host (localhost, the same server) it is refused.
TEST_F(ExtensionsEngineTabs, ScriptsRunOnlyWithinHostPermissions) {
  tab(local("/page"));
  tab(server.localhost_base() + "/page");
  EXPECT_EQ(step("exec"),
            "exec:[\"page!:undefined\",\"error:Cannot access contents of the page. Extension manifest must request "
            "permission to access the respective host.\"]");
}

TEST_F(ExtensionsEngineTabs, AStyleItPutsInAPageGoesWhenItTakesItBack) {
  tab(local("/page"));
  EXPECT_EQ(step("css"), R"x(css:["rgb(0, 0, 255)","rgb(0, 0, 0)"])x");
}

// The Manifest V2 forms: the address of a tab only on its host (no "tabs"
// permission), tabs.executeScript with code, browserAction's badge.
TEST_F(ExtensionsEngineTabs, ManifestV2TabsExecuteScriptAndBrowserAction) {
  constexpr const char* kOld = "iiiijjjjkkkkllllmmmmnnnnoooopppp";
  ASSERT_NO_FATAL_FAILURE(add_extension(kOld, "oldtabber"));
  tab(local("/page"));
  tab(server.localhost_base() + "/page");
  EXPECT_EQ(step("mv2", kOld), R"(mv2:[["127.0.0.1","hidden"],["page:undefined"],"undefined","function"])");
  ASSERT_FALSE(tabs.looks.empty());
  EXPECT_EQ(tabs.looks.back().first, kOld);
  EXPECT_EQ(tabs.looks.back().second.badge, "2");
}

// A Manifest V2 page action is the extension's button: hidden in a tab by
// pageAction.hide until shown again or the tab loads another page, and
// hidden where its manifest's show_matches do not match.
TEST_F(ExtensionsEngineTabs, APageActionIsTheExtensionsButtonWhereItIsShown) {
  constexpr const char* kPager = "jjjjkkkkllllmmmmnnnnooooppppaaaa";
  add_extension(kPager, "pager");
  tab(local("/page"));
  auto look = [&] {
    for (auto it = tabs.looks.rbegin(); it != tabs.looks.rend(); ++it)
      if (it->first == kPager) return it->second;
    return ActionLook{};
  };
  EXPECT_EQ(step("page", kPager), "page:Pager here:true:true:undefined");
  EXPECT_EQ(look().title, "Pager here");
  EXPECT_EQ(step("hide", kPager), "hide:false");
  EXPECT_TRUE(look().hidden);
  EXPECT_EQ(step("show", kPager), "show:true");
  EXPECT_FALSE(look().hidden);
  EXPECT_EQ(step("notab", kPager), "notab:error:No tab with id: 987654.");
  EXPECT_EQ(step("hide", kPager), "hide:false");
  tabs.tabs[0]->load_url(local("/page?again"));
  spin_until([&] { return !look().hidden; }, 20000);
  EXPECT_FALSE(look().hidden) << "a new page in the tab: shown again";
  tab(server.localhost_base() + "/page");
  tabs.active = 1;
  context->extensions().tabs_changed();
  EXPECT_TRUE(look().hidden) << "a site its show_matches leave out";
  EXPECT_EQ(step("shown", kPager), "shown:false");
  EXPECT_EQ(step("show", kPager), "show:true");
  EXPECT_FALSE(look().hidden);
}

// A file address is refused; a page of the web opens, is reported loaded,
// then closed; the background heard it come and go.
TEST_F(ExtensionsEngineTabs, ATabItOpensLoadsAndClosesAndItsBackgroundHearsOfIt) {
  tab(local("/page"));
  EXPECT_EQ(step("create"), R"(create:"/page")");
  ASSERT_EQ(tabs.tabs.size(), 1u) << "the tab it opened is closed";
  std::string heard = step("heard");
  EXPECT_NE(heard.find("created:"), std::string::npos) << heard;
  EXPECT_NE(heard.find("complete:"), std::string::npos) << heard;
  EXPECT_NE(heard.find("removed:"), std::string::npos) << heard;
}

// The browser closes a popup when a tab opens; the popup that asked for the
// tab goes while its call is answered, and nothing else goes with it.
TEST_F(ExtensionsEngineTabs, APopupClosedByTheTabItOpensTakesNothingDown) {
  tab(local("/page"));
  ViewSpec options;
  options.kind = ViewKind::Popup;
  options.extension = kId;
  options.visible = true;
  options.bounds = {0, 0, 400, 300};
  auto popup = context->create_view(std::move(options));
  ASSERT_TRUE(popup);
  auto open = tabs.open_view;
  tabs.open_view = [&](const std::string& url) {
    popup->reset();  // as the browser closes its popup for a new tab
    return open(url);
  };
  (*popup)->load_url(std::string("chrome-extension://") + kId + "/test.html?popupopen");
  ASSERT_TRUE(spin_until([&] { return tabs.tabs.size() == 2; }, 20000)) << "no tab opened";
  EXPECT_FALSE(*popup);
  spin_until([] { return false; }, 500);
  EXPECT_NE(step("heard").find("created:"), std::string::npos);
}

TEST_F(ExtensionsEngineTabs, OneWindowHoldsTheTabsAndOnlyTabsCanBeAddedToIt) {
  tab(local("/page"));
  EXPECT_EQ(step("windows"),
            R"(windows:"1/1/true|made/2|The browser's window cannot be closed by an extension.)"
            R"(|Private windows are not open to extensions.|1|No window with id: 7.")");
  EXPECT_EQ(tabs.tabs.size(), 2u);
}

TEST_F(ExtensionsEngineTabs, TheBadgeItsBackgroundSetsReachesTheBrowser) {
  tab(local("/page"));
  EXPECT_EQ(step("badge"), R"(badge:"7")");
  ASSERT_FALSE(tabs.looks.empty());
  EXPECT_EQ(tabs.looks.back().first, kId);
  EXPECT_EQ(tabs.looks.back().second.badge, "7");
  EXPECT_EQ(tabs.looks.back().second.badge_color, "#00ff00ff");
  // A badge for the active tab only: shown while that tab shows its page.
  EXPECT_EQ(step("tabbadge"), R"(tabbadge:["9","7"])");
  EXPECT_EQ(tabs.looks.back().second.badge, "9");
  tabs.tabs[0]->load_url(local("/page?again"));
  spin_until([&] { return tabs.looks.back().second.badge == "7"; }, 20000);
  EXPECT_EQ(tabs.looks.back().second.badge, "7") << "a new page in the tab: its own badge goes";
}


// Its items are put in the menus they are for; picking one over a
// selection tells the background the selected text and the tab. What the
// browser refuses (a second item of the same id, an unknown item or
// context) is answered as an error.
TEST_F(ExtensionsEngineTabs, ContextMenuItemsShowWhereTheyAreForAndTheirPickReachesTheBackground) {
  View* v = tab(local("/page"));
  EXPECT_EQ(step("menuErrors"),
            R"(menuErrors:["Cannot create item with duplicate id \"sel\"","Cannot find menu item with id \"nothing\"","Unknown context: nowhere"])");
  auto& host = dynamic_cast<gtk::GtkExtensionHost&>(context->extensions());
  WebKitWebView* web = gtk::engine_view_of(*v);
  struct Place {
    guint context;
    const char* link;
    std::size_t items;
  } places[] = {
      {WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT, nullptr, 1},                                   // "Page"
      {WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT | WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK, "http://a.b/", 1},  // "Lien"
      {WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT | WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION, nullptr, 1},
  };
  WebKitContextMenuItem* picked = nullptr;
  std::vector<gtk::GObjectPtr<WebKitContextMenu>> menus;
  for (const Place& p : places) {
    auto* hit = WEBKIT_HIT_TEST_RESULT(g_object_new(WEBKIT_TYPE_HIT_TEST_RESULT, "context", p.context, "link-uri", p.link, nullptr));
    menus.emplace_back(webkit_context_menu_new());
    WebKitContextMenu* menu = menus.back().get();
    host.add_menu_items(web, menu, hit);
    g_object_unref(hit);
    std::vector<std::string> found;
    for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
      auto* item = static_cast<WebKitContextMenuItem*>(l->data);
      if (webkit_context_menu_item_is_separator(item)) continue;
      found.emplace_back("item");
      picked = item;
    }
    EXPECT_EQ(found.size(), p.items) << p.context;
  }
  ASSERT_TRUE(picked);
  // A selection in the page, the page's contextmenu event as the engine
  // sends it before its menu, then the pick of the selection's item. The
  // selection is told to the browser's own world only, once per menu.
  webkit_web_view_evaluate_javascript(
      web, "document.body.textContent = 'hello'; getSelection().selectAllChildren(document.body);"
           "document.title = String(window.webkit.messageHandlers.veskselection);"
           "document.body.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true}));",
      -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  spin_until([] { return false; }, 300);
  EXPECT_STREQ(webkit_web_view_get_title(web), "undefined") << "the page reaches the browser's selection handler";
  auto* on_selection = WEBKIT_HIT_TEST_RESULT(g_object_new(WEBKIT_TYPE_HIT_TEST_RESULT, "context",
      WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT | WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION, nullptr));
  EXPECT_EQ(host.menu_place(web, on_selection).selected, "hello");
  EXPECT_EQ(host.menu_place(web, on_selection).selected, "") << "a later menu with a stale selection";
  g_object_unref(on_selection);
  g_action_activate(webkit_context_menu_item_get_gaction(picked), nullptr);
  std::string heard;
  spin_until([&] { return (heard = step("heard")).find("menu:") != std::string::npos; }, 20000);
  EXPECT_NE(heard.find("\"menu:sel:hello::tab\""), std::string::npos) << heard;
}

TEST_F(ExtensionsEngineTabs, ItsBackgroundHearsTheWindowLeaveAndComeBackToTheFront) {
  step("heard");  // its background is up
  auto& host = context->extensions();
  host.window_focus(true);  // in front already: nothing to tell
  host.window_focus(false);
  host.window_focus(false);
  host.window_focus(true);
  std::string heard;
  spin_until([&] { return (heard = step("heard")).find("focus:1") != std::string::npos; }, 20000);
  EXPECT_NE(heard.find(R"("focus:-1:false","focus:1:true")"), std::string::npos) << heard;
  EXPECT_EQ(heard.find("focus:1", heard.find("focus:1") + 1), std::string::npos) << "told twice: " << heard;
}

// A menu's items as text: "-" a separator, "on"/"off" a check item, "item"
// any other, a sub-menu's items in brackets; `found` gets the item at each
// place ("1.2": the second item of the first one's sub-menu).
std::string menu_shape(WebKitContextMenu* menu, std::map<std::string, WebKitContextMenuItem*>& found,
                       const std::string& prefix = "") {
  std::string out;
  int n = 0;
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    std::string place = prefix + std::to_string(++n);
    found[place] = item;
    if (!out.empty()) out += ",";
    if (webkit_context_menu_item_is_separator(item)) {
      out += "-";
    } else if (WebKitContextMenu* sub = webkit_context_menu_item_get_submenu(item)) {
      out += "sub(" + menu_shape(sub, found, place + ".") + ")";
    } else if (GVariant* state = g_action_get_state(webkit_context_menu_item_get_gaction(item))) {
      out += g_variant_get_boolean(state) ? "on" : "off";
      g_variant_unref(state);
    } else {
      out += "item";
    }
  }
  return out;
}

// Items made once at install: a sub-menu with a checkbox, and a radio
// group, under the extension's name (it has more than one item). A pick
// turns the checkbox over and moves the radio's check, and the background
// hears both; after a restart (the background only hears
// onStartup and makes nothing) the items are there again as they were left.
TEST_F(ExtensionsEngineTabs, MenuItemsMadeAtInstallOutliveARestartWithTheirSubMenuAndChecks) {
  View* v = menuer_tab();
  std::string heard;
  std::map<std::string, WebKitContextMenuItem*> found;
  auto menu = open_menu(v);
  EXPECT_EQ(menu_shape(menu.get(), found), "-,sub(sub(item,off),off,on)");
  EXPECT_EQ(menu_shape(open_menu(v, WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION).get(), found), "")
      << "page items stay out of a selection's menu";
  menu = open_menu(v);
  menu_shape(menu.get(), found);
  g_action_activate(webkit_context_menu_item_get_gaction(found["2.1.2"]), nullptr);  // the checkbox
  menu = open_menu(v);
  menu_shape(menu.get(), found);
  g_action_activate(webkit_context_menu_item_get_gaction(found["2.2"]), nullptr);  // the first radio item
  ASSERT_TRUE(spin_until([&] { return (heard = step("heard", kMenuer)).find("menu:r1") != std::string::npos; }, 20000))
      << heard;
  EXPECT_NE(heard.find("menu:chk:top:true:false"), std::string::npos) << heard;
  EXPECT_NE(heard.find("menu:r1:undefined:true:false"), std::string::npos) << heard;
  EXPECT_EQ(menu_shape(open_menu(v).get(), found), "-,sub(sub(item,on),on,off)");

  restart();
  add_extension(kMenuer, "menuer");
  v = tab(local("/page"));
  EXPECT_EQ(menu_shape(open_menu(v).get(), found), "-,sub(sub(item,on),on,off)");
  heard = step("heard", kMenuer);
  EXPECT_EQ(heard, R"(heard:["startup"])");
  // A parent switched off: greyed, its sub-menu closed.
  EXPECT_EQ(step("disable", kMenuer), R"(disable:"done")");
  menu = open_menu(v);
  EXPECT_EQ(menu_shape(menu.get(), found), "-,sub(item,on,off)");
  EXPECT_FALSE(g_action_get_enabled(webkit_context_menu_item_get_gaction(found["2.1"])));
}

// A new version starts without the items of the one before: its
// onInstalled makes them afresh (the checkbox the person ticked is clear).
TEST_F(ExtensionsEngineTabs, ANewVersionStartsWithoutTheMenuItemsOfTheOneBefore) {
  View* v = menuer_tab();
  std::string heard;
  std::map<std::string, WebKitContextMenuItem*> found;
  auto menu = open_menu(v);
  menu_shape(menu.get(), found);
  g_action_activate(webkit_context_menu_item_get_gaction(found["2.1.2"]), nullptr);
  ASSERT_EQ(menu_shape(open_menu(v).get(), found), "-,sub(sub(item,on),off,on)");
  ASSERT_TRUE(spin_until([&] { return (heard = step("heard", kMenuer)).find("menu:chk") != std::string::npos; }, 20000))
      << heard;
  // The same extension, version 2.0, from another folder.
  fs::path next = root / "menuer2";
  fs::copy(fs::path(VESK_TEST_DATA) / "extensions" / "menuer", next);
  auto manifest = read_file(next / "manifest.json", 1 << 16);
  ASSERT_TRUE(manifest);
  std::string text = *manifest;
  text.replace(text.find("\"1.0\""), 5, "\"2.0\"");
  ASSERT_TRUE(write_file_atomic(next / "manifest.json", text));
  ASSERT_NO_FATAL_FAILURE(add_extension_at(kMenuer, next));
  ASSERT_TRUE(spin_until([&] { return (heard = step("heard", kMenuer)).find("made") != std::string::npos; }, 20000))
      << heard;
  EXPECT_EQ(heard, R"(heard:["installed:update","made"])");
  EXPECT_EQ(menu_shape(open_menu(v).get(), found), "-,sub(sub(item,off),off,on)");
}

// activeTab without any host permission: the active tab's page is out of
// reach until the person clicks the button; then it may script it (and see
// its address) while the tab stays on that origin. A pick of its menu item
// and its shortcut grant the same in their tab.
TEST_F(ExtensionsEngineTabs, ActiveTabOpensTheTabThePersonActedInUntilItGoesElsewhere) {
  View* v = menuer_tab();
  std::string other = server.localhost_base() + "/page";
  auto go = [&](const std::string& url) {
    v->load_url(url);
    WebKitWebView* web = gtk::engine_view_of(*v);
    ASSERT_TRUE(spin_until([&] {
      const char* now = webkit_web_view_get_uri(web);
      return now && url == now && !webkit_web_view_is_loading(web);
    }, 20000)) << url;
  };
  const std::string refused = "script:\"refused:nourl:Cannot access contents of the page. Extension manifest must "
                              "request permission to access the respective host.\"";
  const std::string ran = R"(script:"ran:page:url")";
  EXPECT_EQ(step("script", kMenuer), refused) << "no gesture yet";
  context->extensions().action_clicked(kMenuer);
  EXPECT_EQ(step("script", kMenuer), ran) << "after a click on its button";
  go(local("/other"));  // not served: an empty page, of the same origin still
  EXPECT_EQ(step("script", kMenuer), R"(script:"ran::url")") << "the same origin";
  go(other);
  EXPECT_EQ(step("script", kMenuer), refused) << "another origin";
  std::map<std::string, WebKitContextMenuItem*> found;
  auto menu = open_menu(v);
  ASSERT_EQ(menu_shape(menu.get(), found), "-,sub(sub(item,off),off,on)");
  g_action_activate(webkit_context_menu_item_get_gaction(found["2.1.1"]), nullptr);
  EXPECT_EQ(step("script", kMenuer), ran) << "after a pick of its menu item";
  go(local("/page"));
  EXPECT_EQ(step("script", kMenuer), refused) << "back to the first origin: the old grant does not come back";
  context->extensions().command(kMenuer, "run");
  EXPECT_EQ(step("script", kMenuer), ran) << "after its shortcut";
  std::string heard = step("heard", kMenuer);
  EXPECT_NE(heard.find("clicked:url"), std::string::npos) << heard;
  EXPECT_NE(heard.find("command:run"), std::string::npos) << heard;
}

TEST_F(ExtensionsEngineTabs, AShortcutReachesItsBackgroundWithTheActiveTab) {
  tab(local("/page"));
  step("heard");  // its background is up
  context->extensions().command(kId, "go");
  std::string heard;
  spin_until([&] { return (heard = step("heard")).find("command:") != std::string::npos; }, 20000);
  EXPECT_NE(heard.find("\"command:go:Alt+Shift+Y:tab\""), std::string::npos) << heard;
}

}  // namespace
}  // namespace vesk::testing
