// The activeTab permission: what a gesture grants, in which tab and for
// which origin, and what ends the grant.
#include <gtest/gtest.h>

#include "extensions/active_tab_rules.h"

namespace vesk {
namespace {

const Json kActive = Json::parse(R"({"permissions":["activeTab"]})");

TEST(ActiveTab, WhatAGestureGrants) {
  struct Case {
    const char* manifest;
    const char* url;
    bool granted;
  } cases[] = {
      {R"({"permissions":["activeTab"]})", "https://example.com/a", true},
      {R"({"permissions":["activeTab"]})", "http://127.0.0.1:8080/", true},
      {R"({"permissions":["tabs"]})", "https://example.com/a", false},  // not asked for
      {R"({"optional_permissions":["activeTab"]})", "https://example.com/a", false},
      {R"({"permissions":["activeTab"]})", "file:///home/a.html", false},
      {R"({"permissions":["activeTab"]})", "chrome-extension://abc/page.html", false},
      {R"({"permissions":["activeTab"]})", "vesk://reglages", false},
      {R"({"permissions":["activeTab"]})", "not an address", false},
  };
  for (const Case& c : cases) {
    ActiveTabGrants grants;
    EXPECT_EQ(grants.grant("x", Json::parse(c.manifest), 4, c.url), c.granted) << c.manifest << " " << c.url;
    EXPECT_EQ(grants.holds("x", 4, c.url), c.granted) << c.url;
    EXPECT_FALSE(grants.holds("x", 5, c.url)) << "another tab: " << c.url;
    EXPECT_FALSE(grants.holds("y", 4, c.url)) << "another extension: " << c.url;
  }
}

// A grant in tab 4 at https://example.com/a, then one event: which pages
// the extension still reaches in tab 4 afterwards.
TEST(ActiveTab, WhatEndsAGrant) {
  struct Case {
    const char* event;  // "nav <url>", "close <tab>", "forget <id>"
    const char* reached;
    bool holds;
  } cases[] = {
      {"", "https://example.com/other?q#f", true},  // the whole origin
      {"", "https://sub.example.com/", false},
      {"", "http://example.com/", false},
      {"", "https://example.com:8443/", false},
      {"nav https://example.com/next", "https://example.com/next", true},  // the same origin goes on
      {"nav https://elsewhere.org/", "https://elsewhere.org/", false},
      {"nav https://elsewhere.org/", "https://example.com/a", false},  // and does not come back
      {"nav about:blank", "https://example.com/a", false},
      {"close 4", "https://example.com/a", false},
      {"close 5", "https://example.com/a", true},
      {"forget x", "https://example.com/a", false},
      {"forget y", "https://example.com/a", true},
  };
  for (const Case& c : cases) {
    ActiveTabGrants grants;
    ASSERT_TRUE(grants.grant("x", kActive, 4, "https://example.com/a"));
    std::string event = c.event;
    std::string arg = event.empty() ? "" : event.substr(event.find(' ') + 1);
    if (event.starts_with("nav ")) grants.navigated(4, arg);
    else if (event.starts_with("close ")) grants.closed(static_cast<unsigned>(std::stoul(arg)));
    else if (event.starts_with("forget ")) grants.forget(arg);
    EXPECT_EQ(grants.holds("x", 4, c.reached), c.holds) << c.event << " then " << c.reached;
  }
  // A navigation in another tab leaves this one's grant alone; a new
  // gesture on another site moves it there.
  ActiveTabGrants grants;
  ASSERT_TRUE(grants.grant("x", kActive, 4, "https://example.com/a"));
  grants.navigated(5, "https://elsewhere.org/");
  EXPECT_TRUE(grants.holds("x", 4, "https://example.com/a"));
  ASSERT_TRUE(grants.grant("x", kActive, 4, "https://elsewhere.org/"));
  EXPECT_FALSE(grants.holds("x", 4, "https://example.com/a"));
  EXPECT_TRUE(grants.holds("x", 4, "https://elsewhere.org/b"));
}

}  // namespace
}  // namespace vesk
