// What a page gets from the browser around it: links opened in new tabs,
// closed tabs brought back, the find box, zoom by site, the bar's marks.
#include "browser_fixture.h"
#include "main/tabs/tabs.h"
#include "main/zoom/zoom_levels.h"

namespace vesk {
namespace {

using testing::BrowserTest;

class PageTools : public BrowserTest {
 protected:
  void key(const std::string& a) { shell(R"({"cmd":"key","a":")" + a + R"("})"); }
  Tab& tab(std::size_t i) { return state->tabs.list.at(i); }
};

TEST_F(PageTools, LinksAskedForANewTabOpenBehindOrInFrontAndStayGhostInGhostTabs) {
  start("https://a.example/");
  TabId a = state->tabs.active_tab;
  open_url(*state, "https://z.example/", false);
  select_tab(*state, a, true);

  // Ctrl+click twice: both tabs go right after the page, in click order,
  // and the page stays in front.
  post(OpenInNewTab{"https://b.example/", a, true});
  post(OpenInNewTab{"https://c.example/", a, true});
  ASSERT_EQ(state->tabs.list.size(), 4u);
  EXPECT_EQ(tab(1).url, "https://b.example/");
  EXPECT_EQ(tab(2).url, "https://c.example/");
  EXPECT_EQ(tab(3).url, "https://z.example/");
  EXPECT_EQ(state->tabs.active_tab, a);
  EXPECT_FALSE(view_of_tab(1)->visible);
  EXPECT_EQ(view_of_tab(1)->loads, std::vector<std::string>{"https://b.example/"});
  // Until the page names itself, its address names it, not "Nouvel onglet".
  EXPECT_EQ(last_state(bar())["tabs"][1]["title"], "");

  // Ctrl+Shift+click or a script: in front.
  post(OpenInNewTab{"https://d.example/", a, false});
  EXPECT_EQ(state->tabs.list.back().url, "https://d.example/");
  EXPECT_EQ(state->tabs.active_tab, state->tabs.list.back().id);

  // From a ghost tab, in the background too, the new tab is a ghost tab.
  key("ghosttab");
  TabId ghost = state->tabs.active_tab;
  post(OpenInNewTab{"https://e.example/", ghost, true});
  auto it = std::find_if(state->tabs.list.begin(), state->tabs.list.end(),
                         [](const Tab& t) { return t.url == "https://e.example/"; });
  ASSERT_NE(it, state->tabs.list.end());
  EXPECT_TRUE(it->ghost);
  EXPECT_TRUE(fake(it->view)->options.private_mode);
  EXPECT_EQ(state->tabs.active_tab, ghost);
}

TEST_F(PageTools, ATabOpenedFromALinkNeverShowsTheSpareStartPage) {
  start("https://a.example/");
  platform.fake_loop.advance(Millis(2600));
  ASSERT_TRUE(state->tabs.spare_tab);
  auto* spare = fake(state->tabs.spare_tab->view);
  post(PageStateChanged{state->tabs.active_tab, {}});
  EXPECT_TRUE(spare->visible);

  post(OpenInNewTab{"https://b.example/", state->tabs.active_tab, false});
  TabId b = state->tabs.active_tab;
  EXPECT_FALSE(spare->visible) << "the new tab has drawn nothing yet";
  post(PageStateChanged{b, {}});  // its page is committed
  EXPECT_TRUE(spare->visible);
  EXPECT_TRUE(spare->behind);
}

TEST_F(PageTools, ClosedNormalTabsComeBackWithTheirHistoryAndGhostTabsNever) {
  start("https://a.example/");
  open_url(*state, "https://b.example/", false);
  view_of_tab(1)->session = "history-of-b";
  key("closetab");
  key("ghosttab");
  post(PageLoad{state->tabs.active_tab, false, "https://secret.example/"});
  key("closetab");
  open_url(*state, "http://vesk.localhost/start", false);
  key("closetab");  // the start page is not worth bringing back

  key("reopentab");
  EXPECT_EQ(state->tabs.list.back().url, "https://b.example/");
  EXPECT_FALSE(state->tabs.list.back().ghost);
  EXPECT_EQ(fake(state->tabs.list.back().view)->restored, "history-of-b");
  EXPECT_EQ(state->tabs.active_tab, state->tabs.list.back().id);
  std::size_t count = state->tabs.list.size();
  key("reopentab");  // nothing else was closed
  EXPECT_EQ(state->tabs.list.size(), count);
}

TEST_F(PageTools, TheFindBoxSearchesThePageInFrontAndCountsItsMatches) {
  start("https://a.example/");
  TabId a = state->tabs.active_tab;
  key("findnext");  // F3 with no search opens the box
  EXPECT_TRUE(last_state(bar())["find"].is_object());
  EXPECT_EQ(bar()->scripts.back(), "window.focusFind && focusFind()");
  shell(R"({"cmd":"find.text","text":"vesk"})");
  shell(R"({"cmd":"find.next"})");
  shell(R"({"cmd":"find.prev"})");
  using Find = std::pair<std::string, int>;
  EXPECT_EQ(view_of_tab(0)->finds, (std::vector<Find>{{"vesk", 0}, {"vesk", 1}, {"vesk", -1}}));
  post(FindCounted{a, 7});
  EXPECT_EQ(last_state(bar())["find"]["matches"], 7);
  EXPECT_EQ(last_state(bar())["find"]["text"], "vesk");

  // Each tab has its own search: another tab shows no box; back on the
  // first, the search is still there.
  open_url(*state, "https://b.example/", false);
  EXPECT_TRUE(last_state(bar())["find"].is_null());
  post(FindCounted{a, 3});  // a late count for the other tab
  select_tab(*state, a, true);
  EXPECT_EQ(last_state(bar())["find"]["matches"], 3);

  shell(R"({"cmd":"find.close"})");
  EXPECT_TRUE(last_state(bar())["find"].is_null());
  EXPECT_EQ(view_of_tab(0)->actions.back(), "find_finish");
}

TEST(ZoomLevels, StepThroughTheUsualLevelsAndStopAtTheEnds) {
  struct Case {
    double from;
    int direction;
    double to;
  } cases[] = {{1.0, 1, 1.1}, {1.0, -1, 0.9}, {1.17, 1, 1.25}, {1.17, -1, 1.1},
               {5.0, 1, 5.0}, {0.25, -1, 0.25}, {0.9, 1, 1.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(next_zoom(c.from, c.direction), c.to) << c.from << " " << c.direction;
}

TEST_F(PageTools, ZoomIsKeptPerSiteForTheRunAndShownInTheBar) {
  start("https://a.example/one");
  key("zoomin");
  key("zoomin");
  EXPECT_DOUBLE_EQ(view_of_tab(0)->zoom, 1.25);
  EXPECT_EQ(last_state(bar())["zoom"], 125);

  // Another page of the same site opens at its zoom; another site at 100 %.
  open_url(*state, "https://a.example/two", false);
  post(PageLoad{state->tabs.active_tab, true, "https://a.example/two"});
  EXPECT_DOUBLE_EQ(view_of_tab(1)->zoom, 1.25);
  post(PageLoad{state->tabs.active_tab, true, "https://b.example/"});
  EXPECT_DOUBLE_EQ(view_of_tab(1)->zoom, 1.0);
  EXPECT_EQ(last_state(bar())["zoom"], 100);

  // A ghost tab keeps its own levels; Ctrl+0 puts the site back at 100 %.
  key("ghosttab");
  post(PageLoad{state->tabs.active_tab, true, "https://a.example/"});
  EXPECT_DOUBLE_EQ(fake(state->tabs.list.back().view)->zoom, 1.0);
  select_tab(*state, state->tabs.list[0].id, true);
  key("zoomreset");
  EXPECT_DOUBLE_EQ(view_of_tab(0)->zoom, 1.0);
  EXPECT_TRUE(state->zoom.sites.empty());
}

TEST_F(PageTools, TheBarShowsHistoryLoadingSecurityAndTheReadableAddress) {
  start("https://xn--bcher-kva.example/caf%C3%A9");
  TabId a = state->tabs.active_tab;
  post(PageLoad{a, true, "https://xn--bcher-kva.example/caf%C3%A9"});
  Json bar_state = last_state(bar());
  EXPECT_EQ(bar_state["security"], "") << "not known before the page answers";
  EXPECT_EQ(bar_state["back"], false);
  post(PageStateChanged{a, {.can_go_back = true, .can_go_forward = false, .secure = true}});
  bar_state = last_state(bar());
  EXPECT_EQ(bar_state["security"], "secure");
  EXPECT_EQ(bar_state["back"], true);
  EXPECT_EQ(bar_state["fwd"], false);
  EXPECT_EQ(bar_state["url"], "https://xn--bcher-kva.example/caf%C3%A9");
  EXPECT_EQ(bar_state["shown"], "https://b\xC3\xBC" "cher.example/caf\xC3\xA9");

  // A certificate the person let through, and plain http, are not secure.
  post(PageLoad{a, false, "https://xn--bcher-kva.example/"});
  post(PageStateChanged{a, {.secure = false}});
  EXPECT_EQ(last_state(bar())["security"], "insecure");
  post(PageLoad{a, true, "http://plain.example/"});
  EXPECT_EQ(last_state(bar())["security"], "insecure");

  // Stop and back act on the page's view.
  key("stop");
  key("back");
  EXPECT_EQ(view_of_tab(0)->actions, (std::vector<std::string>{"stop", "back"}));

  // F12 shows the page's developer tools, even from the settings tab, and
  // hides them again.
  key("devtools");
  EXPECT_TRUE(view_of_tab(0)->devtools_shown);
  key("panel");
  key("devtools");
  EXPECT_FALSE(view_of_tab(0)->devtools_shown);
}

TEST_F(PageTools, OnlyASmallPngFromTheTabsOwnPageBecomesItsIcon) {
  start("https://a.example/");
  TabId a = state->tabs.active_tab;
  const std::string png = "data:image/png;base64,iVBORw0KGgo=";
  struct Case {
    std::string icon;
    bool kept;
  } cases[] = {
      {png, true},
      {"data:image/svg+xml;base64,PHN2Zz4=", false},
      {"data:image/png;base64,<script>", false},
      {"javascript:alert(1)", false},
      {"data:image/png;base64," + std::string(40000, 'A'), false},
  };
  for (const auto& c : cases) {
    tab(0).icon.clear();
    post(PageMessage{a, Json{{"t", "icon"}, {"d", c.icon}}.dump()});
    EXPECT_EQ(tab(0).icon == c.icon, c.kept) << c.icon.substr(0, 40);
  }
  post(PageMessage{a, Json{{"t", "icon"}, {"d", png}}.dump()});
  EXPECT_EQ(last_state(bar())["tabs"][0]["icon"], png);
  // Held for the site only: another site's page forgets it.
  post(PageLoad{a, true, "https://b.example/"});
  EXPECT_TRUE(tab(0).icon.empty());
}

}  // namespace
}  // namespace vesk
