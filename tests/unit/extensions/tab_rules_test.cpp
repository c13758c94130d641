// What an extension sees of tabs and may do with them, as tables: the
// fields shown, the sites it may script, the addresses it may open, the
// tabs a query picks, and the looks it may give its button.
#include <gtest/gtest.h>

#include "extensions/action_icon.h"
#include "extensions/tab_rules.h"

namespace vesk {
namespace {

const Json kTabsOnly = Json::parse(R"({"manifest_version":3,"permissions":["tabs"]})");
const Json kHostMv3 = Json::parse(R"({"manifest_version":3,"permissions":["storage"],
                                      "host_permissions":["https://*.example.com/*"]})");
const Json kHostMv2 = Json::parse(R"({"manifest_version":2,"permissions":["http://127.0.0.1/*","activeTab"]})");
const Json kAll = Json::parse(R"({"manifest_version":3,"host_permissions":["<all_urls>"]})");
const Json kNothing = Json::parse(R"({"manifest_version":3,"permissions":["storage"]})");

TEST(TabRules, WhichTabsShowTheirAddressAndTitle) {
  using Sites = std::optional<std::vector<std::string>>;
  struct Case {
    const Json* manifest;
    Sites sites;
    const char* url;
    bool reach, details;
  } cases[] = {
      {&kTabsOnly, {}, "https://example.com/", false, true},  // "tabs" shows every tab, scripts none
      {&kHostMv3, {}, "https://mail.example.com/x", true, true},
      {&kHostMv3, {}, "https://example.org/", false, false},
      {&kHostMv3, {}, "http://example.com/", false, false},  // the pattern names https only
      {&kHostMv2, {}, "http://127.0.0.1:8080/page", true, true},
      {&kHostMv2, {}, "http://localhost:8080/page", false, false},
      {&kAll, {}, "https://anything.net/", true, true},
      {&kAll, {}, "file:///etc/passwd", false, false},  // pages of the web only
      {&kAll, Sites{{"example.com"}}, "https://www.example.com/", true, true},
      {&kAll, Sites{{"example.com"}}, "https://example.org/", false, false},  // the person kept it off
      {&kHostMv3, Sites{{"example.org"}}, "https://example.com/", false, false},
      {&kNothing, {}, "https://example.com/", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(may_reach_url(*c.manifest, c.sites, c.url), c.reach) << c.url << " " << c.manifest->dump();
    EXPECT_EQ(may_see_tab_details(*c.manifest, c.sites, c.url), c.details) << c.url << " " << c.manifest->dump();
  }
  EXPECT_TRUE(has_permission(kHostMv2, "activeTab"));
  EXPECT_FALSE(has_permission(kHostMv2, "http://127.0.0.1/*")) << "a host pattern is not a named permission";
}

TEST(TabRules, ThePersonsSitesHoldWhateverTheHostPermissions) {
  using Sites = std::optional<std::vector<std::string>>;
  struct Case {
    Sites sites;
    const char* url;
    bool kept;
  } cases[] = {
      {std::nullopt, "https://a.example.com/", true},
      {std::nullopt, "file:///etc/passwd", true},  // no limits: the menu's own contexts decide
      {Sites{{"example.com"}}, "https://a.example.com/x", true},
      {Sites{{"example.com"}}, "https://example.org/", false},
      {Sites{{"example.com"}}, "file:///example.com", false},
      {Sites{std::vector<std::string>{}}, "https://example.com/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(kept_to_url(c.sites, c.url), c.kept) << c.url;
}

TEST(TabRules, ATabObjectCarriesItsAddressOnlyWithDetails) {
  TabFacts t{.id = 4, .index = 2, .active = true, .loading = true, .url = "https://a.b/", .title = "A"};
  Json with = tab_object(t, true), without = tab_object(t, false);
  EXPECT_EQ(with["id"], 4);
  EXPECT_EQ(with["index"], 2);
  EXPECT_EQ(with["active"], true);
  EXPECT_EQ(with["status"], "loading");
  EXPECT_EQ(with["incognito"], false);
  EXPECT_EQ(with["url"], "https://a.b/");
  EXPECT_EQ(with["title"], "A");
  for (const char* hidden : {"url", "title", "favIconUrl"}) EXPECT_FALSE(without.contains(hidden)) << hidden;
  EXPECT_EQ(without["id"], 4);
}

TEST(TabRules, TheAddressesAnExtensionMayOpen) {
  const char* id = "aaaabbbbccccddddeeeeffffgggghhhh";
  struct Case {
    const char* url;
    std::optional<std::string> opened;
  } cases[] = {
      {"https://example.com/a?b", "https://example.com/a?b"},
      {"http://127.0.0.1:9/", "http://127.0.0.1:9/"},
      {"options.html", "chrome-extension://aaaabbbbccccddddeeeeffffgggghhhh/options.html"},
      {"/pages/a.html#x", "chrome-extension://aaaabbbbccccddddeeeeffffgggghhhh/pages/a.html#x"},
      {"chrome-extension://aaaabbbbccccddddeeeeffffgggghhhh/p.html",
       "chrome-extension://aaaabbbbccccddddeeeeffffgggghhhh/p.html"},
      {"chrome-extension://mmmmnnnnooooppppaaaabbbbccccdddd/p.html", std::nullopt},  // another extension's
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"data:text/html,<b>x</b>", std::nullopt},
      {"chrome://settings", std::nullopt},
      {"about:blank", std::nullopt},
      {"https://user:pass@example.com/", std::nullopt},
      {"http://", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(extension_may_open(c.url, id), c.opened) << c.url;
}

TEST(TabRules, WhichTabsAQueryPicks) {
  TabFacts active{.id = 1, .index = 0, .active = true, .url = "https://example.com/a", .title = "Shop cart"};
  TabFacts other{.id = 2, .index = 1, .loading = true, .url = "http://127.0.0.1/x", .title = "Local"};
  struct Case {
    const char* query;
    bool details;
    bool picks_active, picks_other;
  } cases[] = {
      {"{}", false, true, true},
      {R"({"active":true,"currentWindow":true})", false, true, false},
      {R"({"active":false})", false, false, true},
      {R"({"lastFocusedWindow":false})", false, false, false},
      {R"({"index":1})", false, false, true},
      {R"({"status":"complete"})", false, true, false},
      {R"({"windowId":-2})", false, true, true},
      {R"({"windowId":7})", false, false, false},
      {R"({"url":"https://*.example.com/*"})", true, true, false},
      {R"({"url":["http://127.0.0.1/*","https://nowhere.org/*"]})", true, false, true},
      {R"({"url":"https://*.example.com/*"})", false, false, false},  // addresses it may not see pick nothing
      {R"({"title":"Shop*"})", true, true, false},
      {R"({"title":"Shop*"})", false, false, false},
      {R"({"pinned":true})", true, false, false},
  };
  for (const Case& c : cases) {
    Json q = Json::parse(c.query);
    EXPECT_EQ(tab_matches_query(active, q, c.details), c.picks_active) << c.query << " details " << c.details;
    EXPECT_EQ(tab_matches_query(other, q, c.details), c.picks_other) << c.query << " details " << c.details;
  }
}

TEST(ActionLooks, BadgeColoursAndDrawnIcons) {
  struct Case {
    const char* color;
    std::optional<std::string> shown;
  } cases[] = {
      {R"([255,0,16,255])", "#ff0010ff"},
      {R"("#0F0")", "#00ff00ff"},
      {R"("#00ff00")", "#00ff00ff"},
      {R"("#00ff0080")", "#00ff0080"},
      {R"("red")", "red"},
      {R"([256,0,0,255])", std::nullopt},
      {R"([0,0,0])", std::nullopt},
      {R"("#12345")", std::nullopt},
      {"\"red;background:url(x)\"", std::nullopt},
      {"\"rgb(1,2,3)\"", std::nullopt},
      {"7", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(badge_color(Json::parse(c.color)), c.shown) << c.color;
  EXPECT_TRUE(is_icon_data_url("data:image/png;base64,iVBORw0KGgo="));
  EXPECT_FALSE(is_icon_data_url("data:image/svg+xml;base64,PHN2Zz4="));  // drawn icons are PNGs
  EXPECT_FALSE(is_icon_data_url("data:image/png;base64,iVBO\"><script>"));
  EXPECT_FALSE(is_icon_data_url("https://example.com/i.png"));
}

TEST(ActionLooks, IconsByPathComeFromTheExtensionsFolderAndAreImages) {
  fs::path folder = fs::path(VESK_TEST_DATA) / "extensions" / "tabber";
  struct Case {
    const char* path;
    bool found;
  } cases[] = {
      {R"("icon.svg")", true},
      {R"({"16":"icon.svg","32":"icon.svg"})", true},
      {R"("/icon.svg")", true},
      {R"("../marker/icon.svg")", false},
      {R"("bg.js")", false},  // not an image
      {R"("missing.png")", false},
      {R"(12)", false},
  };
  for (const Case& c : cases) {
    auto icon = icon_file_data_url(folder, Json::parse(c.path));
    EXPECT_EQ(icon.has_value(), c.found) << c.path;
    if (icon) {
      EXPECT_TRUE(icon->starts_with("data:image/svg+xml;base64,")) << c.path;
    }
  }
}

}  // namespace
}  // namespace vesk
