#include "browser_fixture.h"
#include "main/tabs/tabs.h"

namespace vesk {
namespace {

using testing::BrowserTest;

class Tabs : public BrowserTest {
 protected:
  // Three tabs on loopback pages; the last one active.
  void three_tabs() {
    start("https://a.example/");
    open_url(*state, "https://b.example/", false);
    open_url(*state, "https://c.example/", false);
    ASSERT_EQ(ids().size(), 3u);
  }
};

TEST_F(Tabs, ClosingSelectsTheNeighbourAndNeverLeavesTheWindowEmpty) {
  three_tabs();
  auto [a, b, c] = std::tuple{ids()[0], ids()[1], ids()[2]};
  close_tab(*state, c);  // active last: the new last is selected
  EXPECT_EQ(state->tabs.active_tab, b);
  select_tab(*state, a, true);
  open_url(*state, "https://d.example/", false);
  TabId d = ids().back();
  select_tab(*state, b, true);
  close_tab(*state, b);  // active middle: the tab that took its place
  EXPECT_EQ(state->tabs.active_tab, d);
  close_tab(*state, a);
  close_tab(*state, d);  // the only tab: a fresh start page
  ASSERT_EQ(state->tabs.list.size(), 1u);
  EXPECT_EQ(state->tabs.list[0].url, "http://vesk.localhost/start");
  EXPECT_EQ(state->tabs.active_tab, state->tabs.list[0].id);
  close_tab(*state, 999);  // unknown id: nothing
  EXPECT_EQ(state->tabs.list.size(), 1u);
}

TEST_F(Tabs, TheSpareStartTabMakesNewTabsInstant) {
  start("https://a.example/");
  shell(R"({"cmd":"key","a":"newtab"})");  // before 2.5 s: a new view
  EXPECT_FALSE(state->tabs.spare_tab);
  platform.fake_loop.advance(Millis(2500));
  ASSERT_TRUE(state->tabs.spare_tab);
  TabId spare = state->tabs.spare_tab->id;
  auto* spare_view = fake(state->tabs.spare_tab->view);
  EXPECT_TRUE(spare_view->behind);  // drawn under the active tab, ready

  EXPECT_EQ(spare_view->loads, std::vector<std::string>{"http://vesk.localhost/start"});

  std::size_t views = platform.web->views.size();
  shell(R"({"cmd":"key","a":"newtab"})");
  EXPECT_EQ(platform.web->views.size(), views);  // no view was made
  EXPECT_EQ(state->tabs.active_tab, spare);
  EXPECT_TRUE(spare_view->visible);
  EXPECT_FALSE(spare_view->behind);
  EXPECT_FALSE(state->tabs.spare_tab);
  platform.fake_loop.advance(Millis(1199));
  EXPECT_FALSE(state->tabs.spare_tab);
  platform.fake_loop.advance(Millis(1));
  EXPECT_TRUE(state->tabs.spare_tab);

  // A private tab never takes the spare, and what it opens stays private.
  shell(R"({"cmd":"key","a":"ghosttab"})");
  EXPECT_TRUE(state->tabs.spare_tab);
  EXPECT_TRUE(state->tabs.list.back().ghost);
  EXPECT_TRUE(fake(state->tabs.list.back().view)->options.private_mode);
  post(OpenInNewTab{"https://popup.example/"});
  EXPECT_TRUE(state->tabs.list.back().ghost);
  EXPECT_EQ(state->tabs.list.back().url, "https://popup.example/");
}

TEST_F(Tabs, ReorderCycleAndSelect) {
  three_tabs();
  auto [a, b, c] = std::tuple{ids()[0], ids()[1], ids()[2]};
  shell(R"({"cmd":"tabs.order","ids":[)" + std::to_string(c) + "," + std::to_string(a) + ",77]}");
  EXPECT_EQ(ids(), (std::vector<TabId>{c, a, b}));
  EXPECT_EQ(state->tabs.active_tab, c);
  shell(R"({"cmd":"key","a":"prevtab"})");  // first wraps to last
  EXPECT_EQ(state->tabs.active_tab, b);
  shell(R"({"cmd":"key","a":"nexttab"})");  // last wraps to first
  EXPECT_EQ(state->tabs.active_tab, c);
  shell(R"({"cmd":"select","id":)" + std::to_string(a) + R"(,"focus":false})");
  EXPECT_EQ(state->tabs.active_tab, a);
  EXPECT_TRUE(view_of_tab(1)->visible);
  EXPECT_FALSE(view_of_tab(0)->visible);
}

TEST_F(Tabs, ThePanelTab) {
  start("https://a.example/");
  TabId a = state->tabs.active_tab;
  shell(R"({"cmd":"panel","page":"dl"})");
  ASSERT_EQ(state->tabs.list.size(), 2u);
  EXPECT_TRUE(state->tabs.list[1].is_panel);
  EXPECT_EQ(state->tabs.active_tab, state->tabs.list[1].id);
  EXPECT_EQ(state->panel.page, "dl");
  EXPECT_EQ(view_of_tab(1)->loads, std::vector<std::string>{"http://vesk.localhost/reglages"});
  std::uint64_t seq = state->panel.seq;

  shell(R"({"cmd":"panel","page":"dl"})");  // toggled from the panel: back to the page
  EXPECT_EQ(state->tabs.active_tab, a);
  shell(R"({"cmd":"panel","open":false})");  // only closes a popup
  EXPECT_EQ(state->tabs.active_tab, a);
  shell(R"({"cmd":"panel","open":true,"page":"coffre"})");
  EXPECT_EQ(state->tabs.list.size(), 2u);  // one panel tab, selected again
  EXPECT_TRUE(active_tab(*state)->is_panel);
  EXPECT_EQ(state->panel.page, "coffre");
  EXPECT_GT(state->panel.seq, seq);

  // Typing while the panel is active opens a new tab and keeps the panel.
  shell(R"({"cmd":"go","text":"example.org"})");
  ASSERT_EQ(state->tabs.list.size(), 3u);
  EXPECT_EQ(state->tabs.list[2].url, "https://example.org");
  shell(R"({"cmd":"go","text":"vesk://coffre"})");
  EXPECT_TRUE(active_tab(*state)->is_panel);
  EXPECT_EQ(current_content_tab(*state)->id, state->tabs.list[2].id);
}

TEST_F(Tabs, TypedTextGoesToTheActiveTab) {
  start("https://a.example/");
  struct Case { const char* text; const char* url; };
  const Case cases[] = {
      {"   ", "http://vesk.localhost/start"},
      {"localhost:3000", "http://localhost:3000"},
      {"deux mots", "https://duckduckgo.com/?q=deux+mots"},
  };
  for (const auto& c : cases) {
    shell(Json{{"cmd", "go"}, {"text", c.text}}.dump());
    EXPECT_EQ(view_of_tab(0)->loads.back(), c.url) << c.text;
  }
  EXPECT_EQ(state->tabs.list.size(), 1u);
}

TEST_F(Tabs, FullScreenHidesTheBarUntilAnotherTabIsSelected) {
  three_tabs();
  TabId c = state->tabs.active_tab;
  post(FullScreenChanged{ids()[0], true});  // not the active tab: ignored
  EXPECT_FALSE(state->tabs.fullscreen);
  post(FullScreenChanged{c, true});
  EXPECT_TRUE(platform.window->fullscreen);
  EXPECT_FALSE(bar()->visible);
  EXPECT_EQ(view_of_tab(2)->rect, (Rect{0, 0, 1280, 820}));
  select_tab(*state, ids()[0], true);
  EXPECT_FALSE(state->tabs.fullscreen);
  EXPECT_FALSE(platform.window->fullscreen);
  EXPECT_TRUE(bar()->visible);
  EXPECT_EQ(view_of_tab(2)->scripts.back(), "if (document.fullscreenElement) document.exitFullscreen();");
  EXPECT_EQ(view_of_tab(2)->rect.y, 78);
}

TEST_F(Tabs, EventsUpdateTheTabAndTheBar) {
  start("https://a.example/");
  TabId a = state->tabs.active_tab;
  post(TitleChanged{a, "Accueil A"});
  post(PageLoad{a, false, "https://a.example/fin"});
  EXPECT_EQ(state->tabs.list[0].title, "Accueil A");
  EXPECT_FALSE(state->tabs.list[0].loading);
  Json bar_state = last_state(bar());
  EXPECT_EQ(bar_state["tabs"][0]["title"], "Accueil A");
  EXPECT_EQ(bar_state["url"], "https://a.example/fin");
  post(TitleChanged{12345, "ghost"});  // a closed tab: nothing breaks
  // A file link asked for a new window goes to the active tab instead.
  post(OpenInNewTab{"https://dl.example/setup.exe"});
  EXPECT_EQ(state->tabs.list.size(), 1u);
  EXPECT_EQ(view_of_tab(0)->loads.back(), "https://dl.example/setup.exe");
}

}  // namespace
}  // namespace vesk
