// Which cookies an extension may touch, and the filters of cookies.getAll.
#include <gtest/gtest.h>

#include "extensions/cookie_rules.h"

namespace vesk {
namespace {

// Checks three things about cookies held as JSON objects: whether an extension may touch one,
// whether one passes a getAll filter, and which change events follow from comparing two snapshots.
// Access depends on the address built from the cookie's domain, path and secure flag, matched
// against the manifest's host permissions and then the sites the person allows. The change test
// builds its own smaller cookies, keyed by cookie_key so that the two snapshots can be lined up.
Json cookie(const char* domain, const char* path = "/", bool secure = false, bool session = true,
            const char* name = "id") {
  return {{"name", name}, {"value", "v"}, {"domain", domain}, {"path", path}, {"secure", secure}, {"session", session}};
}

TEST(CookieRules, OnlyCookiesOfTheSitesItsHostPermissionsAndThePersonAllow) {
  const Json manifest = Json::parse(R"({"manifest_version": 3, "host_permissions": ["https://*.example.org/*"]})");
  struct Case {
    Json cookie;
    // With nullopt the host permissions decide alone. A list narrows them further: a cookie of
    // example.org is refused when the list holds other.net, although the manifest covers it.
    std::optional<std::vector<std::string>> sites;
    bool may;
  } cases[] = {
      {cookie(".example.org", "/", true), std::nullopt, true},
      {cookie("shop.example.org", "/a", true), std::nullopt, true},
      {cookie(".example.org", "/", false), std::nullopt, false},  // http: not in its patterns
      {cookie("example.com", "/", true), std::nullopt, false},
      {cookie("", "/", true), std::nullopt, false},
      {cookie(".example.org", "/", true), std::vector<std::string>{"other.net"}, false},
      {cookie(".example.org", "/", true), std::vector<std::string>{"example.org"}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(may_touch_cookie(manifest, c.sites, c.cookie), c.may) << c.cookie.dump();
  // The leading dot of a domain cookie is dropped and the secure flag gives https, which yields an
  // address that URL patterns can be matched against.
  EXPECT_EQ(cookie_url(cookie(".example.org", "/a", true)), "https://example.org/a");
}

TEST(CookieRules, GetAllFilters) {
  const Json c = cookie(".example.org", "/app", true, false, "sid");
  struct Case {
    const char* filter;
    bool match;
  } cases[] = {
      {"{}", true},
      {R"({"url": "https://www.example.org/app/page"})", true},
      {R"({"url": "https://example.org/app"})", true},
      {R"({"url": "http://example.org/app"})", false},  // secure cookie
      {R"({"url": "https://example.org/other"})", false},
      {R"({"url": "https://example.com/app"})", false},
      {R"({"url": "not an address"})", false},
      {R"({"domain": "example.org"})", true},
      {R"({"domain": "www.example.org"})", false},
      {R"({"name": "sid", "path": "/app"})", true},
      {R"({"name": "other"})", false},
      {R"({"secure": true, "session": false})", true},
      {R"({"session": true})", false},
      {R"({"unknown": 1})", true},
  };
  for (const Case& k : cases) EXPECT_EQ(cookie_matches(c, Json::parse(k.filter)), k.match) << k.filter;
  // A host-only cookie is for its own host alone.
  EXPECT_FALSE(cookie_matches(cookie("example.org"), Json::parse(R"({"url": "http://www.example.org/"})")));
  // Without the leading dot the exact host still matches, and plain http is enough because the
  // cookie is not secure.
  EXPECT_TRUE(cookie_matches(cookie("example.org"), Json::parse(R"({"url": "http://example.org/"})")));
}

// Two snapshots of the cookies and what cookies.onChanged tells of them.
TEST(CookieRules, ChangesBetweenTwoSnapshots) {
  // Hides the helper of the same name above. The expiration date is left out unless given, so
  // those cookies have no time at which they could expire.
  auto cookie = [](const char* name, const char* value, const char* domain, Json expires = Json()) {
    Json c = {{"name", name}, {"value", value}, {"domain", domain}, {"path", "/"}};
    if (!expires.is_null()) c["expirationDate"] = expires;
    return c;
  };
  auto snapshot = [](std::vector<Json> list) {
    CookieSnapshot out;
    for (Json& c : list) out[cookie_key(c)] = c;
    return out;
  };
  // The clock is passed in, which keeps the causes fixed: a vanished cookie due at 999 has
  // expired, while one due at 2000 was removed explicitly.
  const double now = 1000;
  struct Case {
    const char* name;
    std::vector<Json> before, after;
    const char* told;  // each change as "+name=value/cause" or "-name=value/cause"
  } cases[] = {
      {"nothing changed", {cookie("a", "1", "x.org")}, {cookie("a", "1", "x.org")}, ""},
      {"a new one", {}, {cookie("a", "1", "x.org")}, "+a=1/explicit"},
      {"one removed", {cookie("a", "1", "x.org")}, {}, "-a=1/explicit"},
      {"one that expired", {cookie("a", "1", "x.org", 999.0)}, {}, "-a=1/expired"},
      {"one removed before its time", {cookie("a", "1", "x.org", 2000.0)}, {}, "-a=1/explicit"},
      {"a new value", {cookie("a", "1", "x.org")}, {cookie("a", "2", "x.org")}, "-a=1/overwrite,+a=2/explicit"},
      {"the same name elsewhere is another cookie", {cookie("a", "1", "x.org")}, {cookie("a", "1", "x.org"), cookie("a", "1", "y.org")},
       "+a=1/explicit"},
      {"removals first", {cookie("b", "1", "x.org")}, {cookie("a", "1", "x.org")}, "-b=1/explicit,+a=1/explicit"},
  };
  for (const Case& c : cases) {
    std::string told;
    // A new value is told as two changes, the old cookie removed with the cause "overwrite" and
    // the new one set. Joining them in order also checks that removals come first.
    for (const CookieChange& change : cookie_changes(snapshot(c.before), snapshot(c.after), now)) {
      if (!told.empty()) told += ",";
      told += std::string(change.removed ? "-" : "+") + change.cookie["name"].get<std::string>() + "=" +
              change.cookie["value"].get<std::string>() + "/" + change.cause;
    }
    EXPECT_EQ(told, c.told) << c.name;
  }
}

}  // namespace
}  // namespace vesk
