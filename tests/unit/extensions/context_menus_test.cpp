// Context menu items of extensions: which menus they show in, what their
// properties may be, and their labels over a selection.
#include <gtest/gtest.h>

#include "extensions/context_menus.h"

namespace vesk {
namespace {

// Builds menu items from JSON properties, as an extension would give them, and checks where they
// show, what is refused, how labels and checks turn out, and what survives being saved. The first
// tests work on a lone item made by menu_item_from and asked about a MenuPlace. Later ones drive a
// MenuItems collection through create, update, remove and pick, and compare its shape through the
// tree helper, which writes nesting and checks as a short text. The last ones look at the
// extension's manifest and at URL patterns.
TEST(ContextMenus, WhereAnItemShows) {
  // A MenuPlace with nothing set is the bare page. The "page" context covers that place alone:
  // over a link or a selection such an item is hidden, as the first two rows expect.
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
    // One matching context is enough: with a link and a selection under the pointer, an item for
    // either shows.
    EXPECT_EQ(menu_item_shows(*item, both), c.on_both) << c.props;
  }
}

// Ids may be texts or whole numbers, and a separator is the one type here accepted without a
// title. The ids are parsed as JSON too, so "7" is a number and "null" a null.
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
    // The refusal text is compared whole, since it is what the caller gets back; a null error
    // means the item must be accepted.
    if (c.error) {
      ASSERT_FALSE(item) << c.props;
      EXPECT_EQ(item.error(), c.error) << c.props;
    } else {
      EXPECT_TRUE(item) << c.props;
    }
  }
  auto item = menu_item_from(Json::parse(R"({"title":"t"})"), "a");
  ASSERT_TRUE(item);
  // An update names just the properties to change. The result is a new item, so the original can
  // be used again below for the refused update.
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
  // Of the 40 letters, 32 are kept and an ellipsis marks the cut; the text of the title after the
  // placeholder still follows.
  EXPECT_EQ(menu_item_label(item, long_text), "Chercher « " + std::string(32, 'x') + "… »");
  // The limit counts bytes: 20 accented letters take 40 bytes in UTF-8, and the cut at 32 leaves
  // 16 whole letters.
  std::string accents;
  for (int i = 0; i < 20; ++i) accents += "é";  // two bytes each: never cut inside one
  EXPECT_EQ(menu_item_label(item, accents), "Chercher « " + accents.substr(0, 32) + "… »");
  // A percent sign without an "s" after it is plain text and stays as it is.
  EXPECT_EQ(menu_item_label(MenuItem{.title = "100%"}, "x"), "100%");
}


// The item ids of `items` under `parent`, with a "*" after each checked one.
std::string tree(const MenuItems& items, const Json& parent = Json()) {
  std::string out;
  // A null parent, the default, stands for the top level. Siblings come in menu order, which the
  // expected texts depend on.
  for (const MenuItem* m : items.children(parent)) {
    if (!out.empty()) out += ",";
    // Text ids are written without quotes and numbers as JSON writes them, so the id 5 reads "5".
    out += m->id.is_string() ? m->id.get<std::string>() : m->id.dump();
    if (m->checked) out += "*";
    // The recursion ends at items without children. It would not end if an item could sit below
    // itself, which is why the case "never under its own item" matters to this helper as well.
    std::string under = tree(items, m->id);
    if (!under.empty()) out += "(" + under + ")";
  }
  return out;
}

// Each case makes its items in order ("id:props"), then applies its steps;
// the tree and the first refusal are compared.
TEST(ContextMenus, SubMenusRadioGroupsAndTheirChecks) {
  // One operation on the collection. The props are parsed for "create" and "update" alone, so the
  // other two can leave them empty, which would not parse as JSON.
  struct Step {
    const char* op;  // "create", "update", "remove", "pick"
    const char* id;
    const char* props;
  };
  // A sequence of steps and the outcome expected after the last one. In "groups of different
  // parents", r1 and r3 become neighbours at the top level although r2 was created between them,
  // because r2 sits under p. So r1 is checked for the pair, r2 for its own group of one, and the
  // tree reads "p(r2*),r1*,r3".
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* tree;
    const char* error;  // of the last step; null: every step accepted
  } cases[] = {
      {"a sub-menu", {{"create", "p", R"({"title":"P"})"}, {"create", "c", R"({"title":"C","parentId":"p"})"}},
       "p(c)", nullptr},
      {"no such parent", {{"create", "c", R"({"title":"C","parentId":"p"})"}}, "", "Cannot find menu item with id \"p\""},
      {"a check item is no parent",
       {{"create", "k", R"({"title":"K","type":"checkbox"})"}, {"create", "c", R"({"title":"C","parentId":"k"})"}},
       "k", "Parent items must have type \"normal\""},
      {"checked on a normal item", {{"create", "n", R"({"title":"N","checked":true})"}}, "",
       "Only items with type \"radio\" or \"checkbox\" can be checked"},
      {"an unknown type", {{"create", "n", R"({"title":"N","type":"slider"})"}}, "", "Unknown type: slider"},
      {"a separator needs no title", {{"create", "s", R"({"type":"separator"})"}}, "s", nullptr},
      {"never under its own item",
       {{"create", "p", R"({"title":"P"})"}, {"create", "c", R"({"title":"C","parentId":"p"})"},
        {"update", "p", R"({"parentId":"c"})"}},
       "p(c)", "A menu item cannot be put under itself or one of its own items."},
      {"moved last under its new parent",
       {{"create", "p", R"({"title":"P"})"}, {"create", "a", R"({"title":"A","parentId":"p"})"},
        {"create", "b", R"({"title":"B"})"}, {"update", "b", R"({"parentId":"p"})"}, {"update", "a", R"({"title":"A2"})"}},
       "p(a,b)", nullptr},
      {"removing a parent removes its items",
       {{"create", "p", R"({"title":"P"})"}, {"create", "c", R"({"title":"C","parentId":"p"})"},
        {"create", "d", R"({"title":"D","parentId":"c"})"}, {"create", "e", R"({"title":"E"})"}, {"remove", "p", ""}},
       "e", nullptr},
      {"a checkbox turns over", {{"create", "k", R"({"title":"K","type":"checkbox"})"}, {"pick", "k", ""}}, "k*", nullptr},
      {"twice over", {{"create", "k", R"({"title":"K","type":"checkbox","checked":true})"}, {"pick", "k", ""}}, "k", nullptr},
      // Radio items next to each other are one group: one checked, the first when none is asked for.
      {"the first of a group",
       {{"create", "r1", R"({"title":"1","type":"radio"})"}, {"create", "r2", R"({"title":"2","type":"radio"})"}},
       "r1*,r2", nullptr},
      {"the one asked for",
       {{"create", "r1", R"({"title":"1","type":"radio"})"}, {"create", "r2", R"({"title":"2","type":"radio","checked":true})"}},
       "r1,r2*", nullptr},
      {"a pick moves the check",
       {{"create", "r1", R"({"title":"1","type":"radio"})"}, {"create", "r2", R"({"title":"2","type":"radio"})"},
        {"pick", "r2", ""}},
       "r1,r2*", nullptr},
      {"an update moves the check",
       {{"create", "r1", R"({"title":"1","type":"radio"})"}, {"create", "r2", R"({"title":"2","type":"radio","checked":true})"},
        {"update", "r1", R"({"checked":true})"}},
       "r1*,r2", nullptr},
      {"another item ends a group",
       {{"create", "r1", R"({"title":"1","type":"radio"})"}, {"create", "s", R"({"type":"separator"})"},
        {"create", "r2", R"({"title":"2","type":"radio"})"}, {"pick", "r1", ""}},
       "r1*,s,r2*", nullptr},
      {"groups of different parents",
       {{"create", "p", R"({"title":"P"})"}, {"create", "r1", R"({"title":"1","type":"radio"})"},
        {"create", "r2", R"({"title":"2","type":"radio","parentId":"p"})"}, {"create", "r3", R"({"title":"3","type":"radio"})"}},
       "p(r2*),r1*,r3", nullptr},
      {"the checked one removed", 
       {{"create", "r1", R"({"title":"1","type":"radio"})"}, {"create", "r2", R"({"title":"2","type":"radio","checked":true})"},
        {"remove", "r2", ""}},
       "r1*", nullptr},
      {"no longer a radio item",
       {{"create", "r1", R"({"title":"1","type":"radio"})"}, {"update", "r1", R"({"type":"normal"})"}}, "r1", nullptr},
  };
  for (const Case& c : cases) {
    // A fresh collection per case lets the cases reuse ids such as "p" and "r1", which would
    // otherwise be refused as repeated.
    MenuItems items;
    std::string error;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      Json id = s.id;
      // A pick does not assign this result, so its default state has to count as success for the
      // check further down.
      Result<void> done;
      std::string op = s.op;
      if (op == "create") done = items.create(Json::parse(s.props), id);
      else if (op == "update") done = items.update(id, Json::parse(s.props));
      else if (op == "remove") done = items.remove(id);
      else EXPECT_TRUE(items.pick(id)) << c.name;
      if (!done) {
        // A refusal is expected in the last step alone. If step 1 of 3 were refused, 1 would be
        // compared with 3 and the case fails here, so a broken setup is not mistaken for the
        // refusal under test.
        EXPECT_EQ(i + 1, c.steps.size()) << c.name << ": refused early: " << done.error();
        error = done.error();
      }
    }
    // Compared after refusals too: a refused create must add nothing and a refused update must
    // move nothing, as in "p(c)" for the item put under its own child.
    EXPECT_EQ(tree(items), c.tree) << c.name;
    EXPECT_EQ(error, c.error ? c.error : "") << c.name;
  }
}

TEST(ContextMenus, APickTellsWhatItWasAndIs) {
  MenuItems items;
  ASSERT_TRUE(items.create(Json::parse(R"({"title":"K","type":"checkbox"})"), "k"));
  ASSERT_TRUE(items.create(Json::parse(R"({"title":"1","type":"radio"})"), "r1"));
  ASSERT_TRUE(items.create(Json::parse(R"({"title":"2","type":"radio"})"), "r2"));
  ASSERT_TRUE(items.create(Json::parse(R"({"title":"N"})"), 5));
  // The picks run in this order on one collection, so each row starts from the state the previous
  // one left. The checkbox goes on, then off. Picking r2 takes the check from r1; picking it again
  // changes nothing, so it was checked and still is. The normal item 5 has no check at all.
  struct Case {
    Json id;
    bool checkable, checked, was_checked;
  } cases[] = {{"k", true, true, false}, {"k", true, false, true}, {"r2", true, true, false},
               {"r2", true, true, true}, {"r1", true, true, false}, {5, false, false, false}};
  for (const Case& c : cases) {
    auto pick = items.pick(c.id);
    ASSERT_TRUE(pick) << c.id;
    EXPECT_EQ(pick->checkable, c.checkable) << c.id;
    EXPECT_EQ(pick->checked, c.checked) << c.id;
    EXPECT_EQ(pick->was_checked, c.was_checked) << c.id;
  }
  // An id that is not in the collection gives an empty result, which callers must test before
  // reading the pick.
  EXPECT_FALSE(items.pick("gone"));
  // The state left by the picks: k was turned over twice and is off, and r1 took the check back
  // from r2.
  EXPECT_EQ(tree(items), "k,r1*,r2,5");
}

// The kept form gives the same items back; what cannot be made again (a
// repeated id, an item without its parent, junk) is left out, and an item
// moved before the parent it went under still finds it.
TEST(ContextMenus, ItemsKeptBetweenRunsComeBackAsTheyWere) {
  MenuItems items;
  ASSERT_TRUE(items.create(Json::parse(R"({"title":"P","contexts":["link"],"documentUrlPatterns":["https://*/*"]})"), "p"));
  ASSERT_TRUE(items.create(Json::parse(R"({"title":"K","type":"checkbox","checked":true,"parentId":"p","enabled":false})"), 7));
  ASSERT_TRUE(items.create(Json::parse(R"({"title":"Q"})"), "q"));
  ASSERT_TRUE(items.update("p", Json::parse(R"({"parentId":"q"})")));  // p now comes after its own item 7
  ASSERT_TRUE(items.create(Json::parse(R"({"title":"H","visible":false})"), "h"));
  Json kept = items.to_json();
  // The kept form goes through text and back, as it would when stored, so the numeric id 7 must
  // still be a number afterwards to be found below.
  MenuItems back = MenuItems::from_json(Json::parse(kept.dump()));
  // Kept and read again, nothing more is lost.
  EXPECT_EQ(MenuItems::from_json(back.to_json()).to_json(), back.to_json());
  // In creation order 7 follows p, and p was later moved under q. Both levels of nesting and the
  // check on 7 have to survive the reading.
  EXPECT_EQ(tree(back), "q(p(7*)),h");
  const MenuItem* k = back.find(7);
  ASSERT_TRUE(k);
  EXPECT_FALSE(k->enabled);
  EXPECT_EQ(k->type, MenuItemType::Checkbox);
  EXPECT_EQ(back.find("p")->contexts, std::vector<std::string>{"link"});
  EXPECT_EQ(back.find("p")->document_patterns, std::vector<std::string>{"https://*/*"});
  EXPECT_FALSE(back.find("h")->visible);

  // From this list just a and c can be made: the second a repeats an id, b names the missing
  // parent x, 3 is no object, one entry lacks an id and 1.5 is not a whole number.
  Json junk = Json::parse(R"([{"id":"a","title":"A"},{"id":"a","title":"again"},{"id":"b","title":"B","parentId":"x"},
                              3,{"title":"no id"},{"id":1.5,"title":"bad id"},{"id":"c","title":"C","parentId":"a"}])");
  EXPECT_EQ(tree(MenuItems::from_json(junk)), "a(c)");
  // A kept form that is not a list gives an empty collection and no error.
  EXPECT_TRUE(MenuItems::from_json(Json::parse(R"({"a":1})")).empty());
}

TEST(ContextMenus, TheTitleOverAnExtensionsItems) {
  // Message keys are held in lower case, so the name "__MSG_appName__" is looked up as "appname".
  // A missing message or a name that is not a text gives an empty title, and the raw placeholder
  // is not shown.
  Json messages = Json::parse(R"({"appname":{"message":"Outils"}})");
  struct Case {
    const char* manifest;
    const char* title;
  } cases[] = {
      {R"({"name":"Menuer"})", "Menuer"},
      {R"({"name":"__MSG_appName__"})", "Outils"},  // keys in lower case
      {R"({"name":"__MSG_other__"})", ""},
      {R"({"name":3})", ""},
      {R"([])", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(menu_group_title(Json::parse(c.manifest), messages), c.title) << c.manifest;
}

TEST(ContextMenus, TheItemsOfABackgroundThatComesAndGoesAreKept) {
  struct Case {
    const char* manifest;
    bool kept;
  } cases[] = {
      {R"({"manifest_version":3,"background":{"service_worker":"bg.js"}})", true},
      {R"({"manifest_version":2,"background":{"scripts":["bg.js"],"persistent":false}})", true},
      {R"({"manifest_version":2,"background":{"scripts":["bg.js"]}})", false},  // runs all along: makes them each start
      {R"({"manifest_version":2,"background":{"page":"bg.html","persistent":true}})", false},
      {R"({"manifest_version":3})", false},
      {R"({"manifest_version":3,"background":"bg.js"})", false},
  };
  // For manifest version 2, a background without a "persistent" key counts as persistent, so its
  // items are not kept. Without a background, or with one that is not an object, there is nothing
  // to keep them for.
  for (const Case& c : cases) EXPECT_EQ(menus_are_kept(Json::parse(c.manifest)), c.kept) << c.manifest;
}

TEST(ContextMenus, PagesAndLinksTheItemIsFor) {
  // Target patterns need a link to match: the "all" item with a PDF pattern would show on a bare
  // page by its contexts, but is hidden there because no link address exists.
  struct Case {
    const char* props;
    const char* page;
    const char* link;  // null: not on a link
    bool shows;
  } cases[] = {
      {R"({"title":"t","documentUrlPatterns":["https://*.example.com/*"]})", "https://www.example.com/a", nullptr, true},
      {R"({"title":"t","documentUrlPatterns":["https://*.example.com/*"]})", "https://other.org/", nullptr, false},
      {R"({"title":"t","contexts":["link"],"targetUrlPatterns":["*://*/*.pdf"]})", "https://a.b/", "https://c.d/x.pdf", true},
      {R"({"title":"t","contexts":["link"],"targetUrlPatterns":["*://*/*.pdf"]})", "https://a.b/", "https://c.d/x.html", false},
      {R"({"title":"t","contexts":["all"],"targetUrlPatterns":["*://*/*.pdf"]})", "https://a.b/", nullptr, false},
      {R"({"title":"t","contexts":["link"]})", "https://a.b/", "https://c.d/x.html", true},
  };
  for (const Case& c : cases) {
    auto item = menu_item_from(Json::parse(c.props), "id");
    ASSERT_TRUE(item) << c.props;
    MenuPlace place{.link = c.link != nullptr, .page_url = c.page, .link_url = c.link ? c.link : ""};
    EXPECT_EQ(menu_item_shows(*item, place), c.shows) << c.props << " " << c.page;
  }
  // A pattern that cannot be parsed refuses the whole item when it is made, and the error quotes
  // the pattern.
  auto bad = menu_item_from(Json::parse(R"({"title":"t","documentUrlPatterns":["nowhere"]})"), "id");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "Invalid url pattern 'nowhere'");
}

}  // namespace
}  // namespace vesk
