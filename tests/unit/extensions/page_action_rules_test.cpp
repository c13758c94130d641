// Whether a Manifest V2 page action shows in a tab.
#include <gtest/gtest.h>

#include "extensions/page_action_rules.h"

namespace vesk {
namespace {

TEST(PageAction, WhenItShowsInATab) {
  const char* plain = R"({"page_action":{"default_title":"t"}})";
  const char* matches = R"({"page_action":{"show_matches":["https://*.example.com/*"],"hide_matches":["*://*/private/*"]}})";
  struct Case {
    const char* manifest;
    const char* said;  // "true" after show, "false" after hide, "null" neither
    const char* url;
    bool shown;
  } cases[] = {
      {plain, "null", "https://a.org/", true},  // the extension's button: shown unless hidden
      {plain, "false", "https://a.org/", false},
      {plain, "true", "https://a.org/", true},
      {matches, "null", "https://www.example.com/a", true},
      {matches, "null", "https://a.org/", false},
      {matches, "null", "https://www.example.com/private/x", false},
      {matches, "true", "https://a.org/", true},  // show and hide win over the patterns
      {matches, "false", "https://www.example.com/a", false},
      {R"({"page_action":{"show_matches":[]}})", "null", "https://a.org/", false},
      {R"({"page_action":{"show_matches":["nonsense"]}})", "null", "https://a.org/", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(page_action_shown(Json::parse(c.manifest), Json::parse(c.said), c.url), c.shown)
        << c.manifest << " " << c.said << " " << c.url;
}

TEST(PageAction, WhichExtensionsHaveOne) {
  struct Case {
    const char* manifest;
    bool page_action;
  } cases[] = {
      {R"({"manifest_version":2,"page_action":{}})", true},
      {R"({"page_action":{}})", true},
      {R"({"manifest_version":2,"page_action":{},"browser_action":{}})", false},  // its button is the browser action
      {R"({"manifest_version":3,"page_action":{}})", false},
      {R"({"manifest_version":2,"page_action":"x"})", false},
      {R"({"manifest_version":2})", false},
  };
  for (const Case& c : cases) EXPECT_EQ(uses_page_action(Json::parse(c.manifest)), c.page_action) << c.manifest;
}

}  // namespace
}  // namespace vesk
