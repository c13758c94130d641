// Context menu items of extensions: which menus they show in, what their
// properties may be, and their labels over a selection.
#include <gtest/gtest.h>

#include "extensions/context_menus.h"

namespace vesk {
namespace {

TEST(ContextMenus, WhereAnItemShows) {
  const MenuPlace page{}, link{.link = true}, selection{.selection = true}, both{.link = true, .selection = true};
  struct Case {
    const char* props;
    bool on_page, on_link, on_selection, on_both;
  } cases[] = {
      {R"({"title":"t"})", true, false, false, false},  // "page" when none is named
      {R"({"title":"t","contexts":["page"]})", true, false, false, false},
      {R"({"title":"t","contexts":["link"]})", false, true, false, true},
      {R"({"title":"t","contexts":["selection"]})", false, false, true, true},
      {R"({"title":"t","contexts":["selection","link"]})", false, true, true, true},
      {R"({"title":"t","contexts":["all"]})", true, true, true, true},
      {R"({"title":"t","contexts":["image"]})", false, false, false, false},  // image menus are not offered
      {R"({"title":"t","contexts":"link"})", false, true, false, true},
      {R"({"title":"t","visible":false,"contexts":["all"]})", false, false, false, false},
  };
  for (const Case& c : cases) {
    auto item = menu_item_from(Json::parse(c.props), "id");
    ASSERT_TRUE(item) << c.props << ": " << item.error();
    EXPECT_EQ(menu_item_shows(*item, page), c.on_page) << c.props;
    EXPECT_EQ(menu_item_shows(*item, link), c.on_link) << c.props;
    EXPECT_EQ(menu_item_shows(*item, selection), c.on_selection) << c.props;
    EXPECT_EQ(menu_item_shows(*item, both), c.on_both) << c.props;
  }
}

TEST(ContextMenus, WhatIsRefused) {
  struct Case {
    const char* props;
    const char* id;
    const char* error;  // null: accepted
  } cases[] = {
      {R"({"title":"ok"})", R"("a")", nullptr},
      {R"({"title":"ok"})", "7", nullptr},
      {R"({"type":"separator"})", R"("s")", nullptr},
      {R"({"title":"ok"})", "1.5", "The id must be a text or a number."},
      {R"({"title":"ok"})", "null", "The id must be a text or a number."},
      {R"({})", R"("a")", "A menu item needs a title."},
      {R"({"title":3})", R"("a")", "The title must be a text."},
      {R"({"title":"t","contexts":[]})", R"("a")", "Contexts must not be empty."},
      {R"({"title":"t","contexts":["page","nowhere"]})", R"("a")", "Unknown context: nowhere"},
  };
  for (const Case& c : cases) {
    auto item = menu_item_from(Json::parse(c.props), Json::parse(c.id));
    if (c.error) {
      ASSERT_FALSE(item) << c.props;
      EXPECT_EQ(item.error(), c.error) << c.props;
    } else {
      EXPECT_TRUE(item) << c.props;
    }
  }
  auto item = menu_item_from(Json::parse(R"({"title":"t"})"), "a");
  ASSERT_TRUE(item);
  auto changed = updated_menu_item(*item, Json::parse(R"({"title":"u","enabled":false,"contexts":["link"]})"));
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->title, "u");
  EXPECT_FALSE(changed->enabled);
  EXPECT_EQ(changed->contexts, std::vector<std::string>{"link"});
  EXPECT_FALSE(updated_menu_item(*item, Json::parse(R"({"contexts":["x"]})"))) << "a bad update changes nothing";
}

TEST(ContextMenus, LabelsOverASelection) {
  MenuItem item{.id = "a", .title = "Chercher « %s »"};
  EXPECT_EQ(menu_item_label(item, "chat"), "Chercher « chat »");
  std::string long_text(40, 'x');
  EXPECT_EQ(menu_item_label(item, long_text), "Chercher « " + std::string(32, 'x') + "… »");
  std::string accents;
  for (int i = 0; i < 20; ++i) accents += "é";  // two bytes each: never cut inside one
  EXPECT_EQ(menu_item_label(item, accents), "Chercher « " + accents.substr(0, 32) + "… »");
  EXPECT_EQ(menu_item_label(MenuItem{.title = "100%"}, "x"), "100%");
}

}  // namespace
}  // namespace vesk
