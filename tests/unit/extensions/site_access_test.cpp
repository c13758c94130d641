/*
 * Checks how site patterns are classified, how a pattern list is narrowed to the allowed sites,
 * and how that is applied to an installed manifest on disk. The first two groups call pure
 * functions with tables of cases. The SiteAccess fixture writes a manifest into a temporary folder
 * and runs apply_site_access on it. Narrowing saves the shipped manifest as manifest.orig.json,
 * later calls start from that copy, and lifting the restriction puts it back.
 */
#include <gtest/gtest.h>

#include "extensions/manifest.h"
#include "extensions/site_access.h"
#include "test_support.h"

namespace vesk {

namespace {
using test::get_file;
using test::put_file;
using test::TempDir;
}  // namespace

TEST(SitePatterns, KindsAndSites) {
  for (const char* p : {"<all_urls>", "*://*/*", "*://*/", "http://*/*", "http://*/", "https://*/*", "https://*/"})
    EXPECT_TRUE(is_all_sites(p)) << p;
  // A wildcard top-level domain and a fixed path both limit the pattern, so neither counts as all
  // sites. "<all_url>" checks that a near miss is not accepted.
  for (const char* p : {"*://*.com/*", "https://*/a", "file:///*", "tabs", "<all_url>"})
    EXPECT_FALSE(is_all_sites(p)) << p;
  EXPECT_TRUE(is_host_pattern("<all_urls>"));
  EXPECT_TRUE(is_host_pattern("file:///*"));
  EXPECT_FALSE(is_host_pattern("storage"));

  struct Case {
    std::string pattern;
    std::optional<std::string> site;
  };
  const Case cases[] = {
      {"https://*.example.com/*", "example.com"},
      {"*://*.*.example.com/", "example.com"},
      {"https://**example.com/x", "example.com"},
      {"https://mail.example.com", "mail.example.com"},
      {"http://a.b:8080/*", "a.b:8080"},
      {"file:///*", std::nullopt},
      {"https://*/*", std::nullopt},
      {"<all_urls>", std::nullopt},
      {"storage", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pattern_site(c.pattern), c.site) << c.pattern;
}

TEST(RestrictPatterns, KeepsOnlyAllowedSites) {
  const std::vector<std::string> example = {"example.com"};
  // With keep_other set, strings that are not host patterns, such as "storage", stay in the list.
  // That suits permission lists but not `matches`.
  struct Case {
    std::string name;
    Json in;
    std::vector<std::string> allowed;
    bool keep_other;
    Json out;
  };
  const Case cases[] = {
      {"sub-domains and exact hosts",
       {"*://*.example.com/*", "https://mail.example.com/*", "https://myexample.com/*", "https://b.org/*"},
       example, true, {"*://*.example.com/*", "https://mail.example.com/*"}},
      {"all sites become two patterns per allowed site",
       {"<all_urls>"}, {"example.com", "example.org"}, true,
       {"*://example.com/*", "*://*.example.com/*", "*://example.org/*", "*://*.example.org/*"}},
      {"all sites with no allowed site", {"<all_urls>", "tabs"}, {}, true, {"tabs"}},
      {"permission names survive in permissions", {"storage", "https://b.org/*"}, example, true, {"storage"}},
      {"but not in matches", {"storage", "https://example.com/*"}, example, false, {"https://example.com/*"}},
      {"patterns without a site go", {"file:///*", "https://*/a"}, example, true, Json::array()},
      {"other values stay", {1, nullptr, "https://b.org/*"}, example, false, {1, nullptr}},
      {"one all-sites pattern is enough", {"*://*/*", "<all_urls>"}, example, true,
       {"*://example.com/*", "*://*.example.com/*"}},
  };
  for (const auto& c : cases) {
    auto out = restrict_patterns(c.in, c.allowed, c.keep_other);
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(*out, c.out) << c.name;
  }
  // Input that is not an array gives no value, which differs from the empty array returned when
  // every pattern was dropped.
  EXPECT_FALSE(restrict_patterns("<all_urls>", example, true));
  EXPECT_FALSE(restrict_patterns(Json::object(), example, true));
}

// Each test starts with a fresh folder that holds the shipped manifest and no saved copy.
class SiteAccess : public ::testing::Test {
 protected:
  TempDir dir;
  // The byte order mark, the comment, the member order and the spacing would all be lost by
  // parsing and writing again. Comparing with this text therefore proves that the file was kept as
  // bytes.
  const std::string installed = "\xEF\xBB\xBF// as shipped\n" R"({
  "name": "Sample", "manifest_version": 3, "zeta": {"b": 1, "a": [1.5, "é"]},
  "permissions": ["storage", "<all_urls>"],
  "optional_permissions": ["https://b.org/*"],
  "host_permissions": ["*://*.example.com/*", "https://b.org/*"],
  "content_scripts": [
    {"matches": ["https://b.org/*"], "js": ["b.js"]},
    {"matches": ["<all_urls>"], "js": ["all.js"]},
    {"js": ["nomatch.js"]}
  ]
})";
  fs::path manifest() const { return dir / "manifest.json"; }
  fs::path original() const { return dir / "manifest.orig.json"; }
  void SetUp() override { put_file(manifest(), installed); }
};

TEST_F(SiteAccess, RestrictsAndRestoresByteForByte) {
  ASSERT_TRUE(apply_site_access(dir.path(), std::vector<std::string>{"example.com"}));
  // The first restriction must save the shipped bytes before the manifest is replaced, since
  // nothing else could restore them.
  EXPECT_EQ(get_file(original()), installed);
  auto m = parse_manifest_text(get_file(manifest()));
  ASSERT_TRUE(m);
  const Json sub = {"*://example.com/*", "*://*.example.com/*"};
  // "<all_urls>" is replaced in place by the two patterns for the allowed site, and "storage"
  // keeps its position before them.
  EXPECT_EQ((*m)["permissions"], Json({"storage", "*://example.com/*", "*://*.example.com/*"}));
  // The only entry was for b.org. The member stays as an empty array instead of disappearing.
  EXPECT_EQ((*m)["optional_permissions"], Json::array());
  EXPECT_EQ((*m)["host_permissions"], Json({"*://*.example.com/*"}));
  // The b.org script is gone, the all-sites one runs on the allowed site only,
  // and an entry without matches is left as it was.
  ASSERT_EQ((*m)["content_scripts"].size(), 2u);
  EXPECT_EQ((*m)["content_scripts"][0]["matches"], sub);
  EXPECT_EQ((*m)["content_scripts"][0]["js"], Json({"all.js"}));
  EXPECT_EQ((*m)["content_scripts"][1], Json({{"js", {"nomatch.js"}}}));
  EXPECT_EQ((*m)["zeta"], Json({{"a", {1.5, "é"}}, {"b", 1}}));
  // Written with two-space indentation and members in byte order.
  std::string text = get_file(manifest());
  // "content_scripts" comes first although the shipped file begins with "name", so the narrowed
  // manifest is a fresh serialisation.
  EXPECT_TRUE(text.starts_with("{\n  \"content_scripts\": [")) << text.substr(0, 40);
  EXPECT_LT(text.find("\"manifest_version\""), text.find("\"name\""));

  // No list at all lifts the restriction, whereas an empty list means that no site is allowed.
  ASSERT_TRUE(apply_site_access(dir.path(), std::nullopt));
  EXPECT_EQ(get_file(manifest()), installed);
  // The saved copy must go once it is restored, because its presence makes it the source of the
  // next restriction.
  EXPECT_FALSE(fs::exists(original()));
  // Nothing to restore: nothing happens.
  ASSERT_TRUE(apply_site_access(dir.path(), std::nullopt));
  EXPECT_EQ(get_file(manifest()), installed);
}

TEST_F(SiteAccess, ApplyingTwiceKeepsTheInstalledManifest) {
  ASSERT_TRUE(apply_site_access(dir.path(), std::vector<std::string>{"example.com"}));
  // The second call finds an already narrowed manifest.json. Saving that one over the copy would
  // lose the shipped permissions for good.
  ASSERT_TRUE(apply_site_access(dir.path(), std::vector<std::string>{}));
  EXPECT_EQ(get_file(original()), installed);
  auto m = parse_manifest_text(get_file(manifest()));
  ASSERT_TRUE(m);
  EXPECT_EQ((*m)["permissions"], Json({"storage"}));
  EXPECT_EQ((*m)["content_scripts"].size(), 1u);  // only the entry without matches
  // Widening again starts from the installed manifest, not the narrowed one.
  ASSERT_TRUE(apply_site_access(dir.path(), std::vector<std::string>{"b.org"}));
  m = parse_manifest_text(get_file(manifest()));
  // The first call had removed this pattern and the second had allowed no site, so it can only
  // have come from the saved copy.
  EXPECT_EQ((*m)["host_permissions"], Json({"https://b.org/*"}));
  EXPECT_EQ(get_file(original()), installed);
}

TEST_F(SiteAccess, UnreadableOriginalsAreReported) {
  // Once a saved copy exists it is the source, so a broken one stops the call although
  // manifest.json itself is valid.
  put_file(original(), "{not json");
  auto result = apply_site_access(dir.path(), std::vector<std::string>{"example.com"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "manifest.json manquant");
  EXPECT_EQ(get_file(manifest()), installed);  // untouched

  // With neither file in the folder the call must fail without creating one of them.
  TempDir empty;
  auto missing = apply_site_access(empty.path(), std::vector<std::string>{"example.com"});
  ASSERT_FALSE(missing);
  EXPECT_FALSE(fs::exists(empty / "manifest.orig.json"));
  EXPECT_FALSE(fs::exists(empty / "manifest.json"));
}

TEST_F(SiteAccess, AnOriginalWithAByteOrderMarkIsRead) {
  // This copy lacks the "storage" permission that the fixture's manifest has. The result below has
  // no "storage" either, which shows that the copy was read and not manifest.json.
  put_file(original(), "\xEF\xBB\xBF{\"permissions\":[\"<all_urls>\"]}");
  ASSERT_TRUE(apply_site_access(dir.path(), std::vector<std::string>{"a.net"}));
  auto m = parse_manifest_text(get_file(manifest()));
  ASSERT_TRUE(m);
  EXPECT_EQ((*m)["permissions"], Json({"*://a.net/*", "*://*.a.net/*"}));
}

}  // namespace vesk
