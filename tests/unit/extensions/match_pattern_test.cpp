// Where content scripts run: match patterns, globs and exclusions as a
// table, and the files an extension's pages and web pages may load.
#include <gtest/gtest.h>

#include "extensions/action_icon.h"
#include "extensions/content_scripts.h"
#include "extensions/ext_files.h"
#include "extensions/extension_pages.h"
#include "extensions/match_pattern.h"
#include "test_support.h"

namespace vesk {
namespace {

struct Case {
  const char* pattern;
  const char* url;
  bool match;
};

// Each row tests one pattern by itself. A pattern that is not valid matches nothing and raises no
// error. The port of the URL plays no part when the pattern names none, and "*." in front of a
// host also covers the bare host.
TEST(MatchPattern, Table) {
  const Case cases[] = {
      {"<all_urls>", "https://example.com/", true},
      {"<all_urls>", "http://127.0.0.1:8080/x?y", true},
      {"<all_urls>", "file:///home/a.html", true},
      {"<all_urls>", "ftp://example.com/", false},
      {"<all_urls>", "chrome-extension://abc/x.html", false},
      {"*://*/*", "http://a.b/", true},
      {"*://*/*", "https://a.b/c", true},
      {"*://*/*", "file:///x", false},
      {"https://*.example.com/*", "https://example.com/", true},
      {"https://*.example.com/*", "https://mail.example.com/inbox", true},
      {"https://*.example.com/*", "https://myexample.com/", false},
      {"https://*.example.com/*", "https://example.com.evil.org/", false},
      {"https://*.example.com/*", "http://example.com/", false},
      {"https://example.com/*", "https://example.com:8443/a", true},
      {"https://example.com/a/*", "https://example.com/a/b?c=d", true},
      {"https://example.com/a/*", "https://example.com/b/a/", false},
      {"https://example.com/a*b", "https://example.com/axxb", true},
      {"https://example.com/a.b", "https://example.com/axb", false},  // a dot is a dot
      {"http://127.0.0.1/*", "http://127.0.0.1:4242/page", true},
      {"https://user@example.com/*", "https://example.com/", false},  // not a valid host
      {"https://exa*mple.com/*", "https://example.com/", false},      // "*" inside a host
      {"chrome://*/*", "chrome://settings/", false},                  // scheme not allowed
      {"https://example.com", "https://example.com/", false},         // no path
      {"tabs", "https://tabs/", false},
  };
  for (const Case& c : cases) {
    // The exclusions and globs stay empty here, and an empty include list must not hold anything
    // back, or the rows expecting a match would fail.
    UrlRules rules{.matches = {c.pattern}};
    EXPECT_EQ(rules_match(rules, c.url), c.match) << c.pattern << " on " << c.url;
  }
}

TEST(MatchPattern, ExclusionsAndGlobs) {
  // A URL runs only if it fits a match pattern and one of the include globs, and fits neither kind
  // of exclusion. The globs are compared with the whole address, and the patterns with its parts.
  UrlRules r{.matches = {"https://*.example.com/*"},
             .exclude_matches = {"https://example.com/private/*"},
             .include_globs = {"*shop*", "*/cart?"},
             .exclude_globs = {"*checkout*"}};
  EXPECT_TRUE(rules_match(r, "https://www.example.com/shop/x"));
  EXPECT_TRUE(rules_match(r, "https://www.example.com/cart1"));
  EXPECT_FALSE(rules_match(r, "https://www.example.com/cart12"));       // "?" is one character
  EXPECT_FALSE(rules_match(r, "https://www.example.com/about"));        // no include glob
  // The address contains "shop" and so passes the include globs. Only the excluded pattern turns
  // it down.
  EXPECT_FALSE(rules_match(r, "https://example.com/private/shop"));     // excluded match
  EXPECT_FALSE(rules_match(r, "https://www.example.com/shop/checkout")); // excluded glob
  EXPECT_TRUE(rules_match(r, "https://www.example.com/shop#checkout"));  // the fragment does not count
}

TEST(ContentScripts, ReadsWhatIsUsableAndSkipsTheRest) {
  // The entries are, in order, usable with one bad file name, without a valid pattern, not an
  // object, with matches as a string instead of a list, and usable with two settings of the wrong
  // type.
  Json m = Json::parse(R"({"content_scripts": [
      {"matches": ["https://a.com/*"], "js": ["a.js", 3], "css": ["a.css"], "run_at": "document_start", "all_frames": true},
      {"matches": ["not a pattern"], "js": ["b.js"]},
      "junk",
      {"matches": "https://c.com/*", "js": ["c.js"]},
      {"matches": ["https://d.com/*"], "js": ["d.js"], "run_at": 5, "all_frames": "yes"}]})");
  auto list = read_content_scripts(m);
  // The first and the last entry remain. One bad entry does not cost the extension its other
  // scripts.
  ASSERT_EQ(list.size(), 2u);
  // The number 3 is dropped from the list, and the entry keeps its valid file.
  EXPECT_EQ(list[0].js, (std::vector<std::string>{"a.js"}));
  EXPECT_EQ(list[0].css, (std::vector<std::string>{"a.css"}));
  EXPECT_EQ(list[0].run_at, RunAt::DocumentStart);
  EXPECT_TRUE(list[0].all_frames);
  // A run_at of the wrong type falls back to DocumentIdle, and the string "yes" does not count as
  // true for all_frames.
  EXPECT_EQ(list[1].run_at, RunAt::DocumentIdle);
  EXPECT_FALSE(list[1].all_frames);
  Json many = {{"content_scripts", Json::array()}};
  // A manifest cannot make the list grow without bound: entries past kMaxContentScripts are left
  // out. The 1000 here has to stay at or above that constant for the check to hold.
  for (int i = 0; i < 1000; ++i) many["content_scripts"].push_back({{"matches", {"<all_urls>"}}, {"js", {"x.js"}}});
  EXPECT_EQ(read_content_scripts(many).size(), kMaxContentScripts);
}

TEST(ExtensionFiles, StayInsideTheFolder) {
  test::TempDir dir;
  test::put_file(dir / "ext/a/b.js", "x");
  test::put_file(dir / "secret.txt", "s");
  test::put_file(dir / "ext/.vesk-local", "/home/me/my-extension");
  test::put_file(dir / "ext/manifest.orig.json", "{}");
  // One link leads out of the folder and the other to a file within it. The check therefore has to
  // look at where a link ends, not just at the name asked for.
  std::filesystem::create_symlink(dir / "secret.txt", dir / "ext/link.txt");
  std::filesystem::create_symlink(dir / "ext/a/b.js", dir / "ext/inside.js");
  fs::path ext = dir / "ext";
  EXPECT_TRUE(resolve_extension_file(ext, "a/b.js"));
  EXPECT_TRUE(resolve_extension_file(ext, "/a/b.js"));
  EXPECT_TRUE(resolve_extension_file(ext, "inside.js"));  // a link that stays inside
  // Several of these would reach a real file if handed to the file system, such as "a/./b.js" and
  // "a//b.js", and are refused for their form. "a" is a folder, and the last two are the program's
  // own files, which exist but are not served.
  for (const char* bad : {"../secret.txt", "a/../../secret.txt", "link.txt", "", "a", "a\\b.js",
                          "/../secret.txt", "a/b.js/..", "a/./b.js", "a//b.js", ".vesk-local", "/manifest.orig.json"})
    EXPECT_FALSE(resolve_extension_file(ext, bad)) << bad;
  // The length of 8 keeps the zero byte and the "x" in the string. Passed on as a C string it
  // would end at "a/b.js", which exists, so the zero byte itself has to be refused.
  EXPECT_FALSE(resolve_extension_file(ext, std::string("a/b.js\0x", 8)));
}

TEST(ExtensionFiles, WebPagesLoadOnlyWhatIsListedForThem) {
  // In this older form the list is plain paths, open to the page of any site. The leading slash in
  // "/pub.css" makes no difference to the match.
  Json mv2 = Json::parse(R"({"web_accessible_resources": ["img/*.png", "/pub.css"]})");
  EXPECT_TRUE(is_web_accessible(mv2, "img/a.png", "https://x.org/"));
  EXPECT_TRUE(is_web_accessible(mv2, "pub.css", "https://x.org/"));
  EXPECT_FALSE(is_web_accessible(mv2, "img/a.js", "https://x.org/"));
  EXPECT_FALSE(is_web_accessible(mv2, "background.js", "https://x.org/"));
  // In this form each group of files also names the sites that may load it, so the same file is
  // given to one origin and refused to another.
  Json mv3 = Json::parse(R"({"web_accessible_resources": [{"resources": ["f/*"], "matches": ["https://*.x.org/*"]}]})");
  EXPECT_TRUE(is_web_accessible(mv3, "f/a.woff", "https://www.x.org/p"));
  EXPECT_FALSE(is_web_accessible(mv3, "f/a.woff", "https://y.org/"));
  // A string where a list is expected grants nothing, even though its text would fit the file.
  EXPECT_FALSE(is_web_accessible(Json::parse(R"({"web_accessible_resources": "f/*"})"), "f/a", "https://x.org/"));
}

TEST(ExtensionFiles, BackgroundPageRunsTheScriptsItNames) {
  // Script addresses in the page start with one slash whether or not the manifest wrote it:
  // "/sw.js" keeps its own and "a.js" below gains one. background_page_path goes the other way and
  // returns the name without it.
  auto sw = background_page_html(Json::parse(R"({"background": {"service_worker": "/sw.js", "type": "module"}})"));
  ASSERT_TRUE(sw);
  EXPECT_NE(sw->find(R"(<script type="module" src="/sw.js"></script>)"), std::string::npos);
  auto mv2 = background_page_html(Json::parse(R"({"background": {"scripts": ["a.js", "b\"><x.js"]}})"));
  ASSERT_TRUE(mv2);
  EXPECT_NE(mv2->find(R"(src="/a.js")"), std::string::npos);
  EXPECT_EQ(mv2->find("<x.js"), std::string::npos);  // a name cannot end the tag
  EXPECT_EQ(background_page_path(Json::parse(R"({"background": {"page": "/bg.html"}})")), "bg.html");
  EXPECT_FALSE(background_page_path(Json::parse(R"({"name": "x"})")));
}

TEST(ActionIcon, TheSizeNearest32WinsLargerPreferred) {
  EXPECT_EQ(action_icon_path(Json::parse(R"({"action": {"default_icon": {"16": "a", "48": "b", "128": "c"}}})")), "b");
  EXPECT_EQ(action_icon_path(Json::parse(R"({"action": {"default_icon": {"16": "a", "24": "b"}}})")), "b");
  EXPECT_EQ(action_icon_path(Json::parse(R"({"browser_action": {"default_icon": "x.png"}})")), "x.png");
  EXPECT_EQ(action_icon_path(Json::parse(R"({"page_action": {"default_icon": "p.png"}})")), "p.png");
  // An action without an icon falls back to the general icons, where a key that is not a number is
  // passed over.
  EXPECT_EQ(action_icon_path(Json::parse(R"({"action": {}, "icons": {"32": "i.png", "x": "j.png"}})")), "i.png");
  EXPECT_FALSE(action_icon_path(Json::parse(R"({"icons": {"32": 5}})")));
}

TEST(ActionIcon, OnlyImagesFromInsideTheFolder) {
  test::TempDir dir;
  test::put_file(dir / "e/manifest.json", R"({"icons": {"32": "i.svg"}})");
  test::put_file(dir / "e/i.svg", "<svg/>");
  // The six bytes of "<svg/>" encode to exactly eight base64 characters, so there is no padding.
  EXPECT_EQ(action_icon_data_url(dir / "e"), "data:image/svg+xml;base64,PHN2Zy8+");
  // The named file exists and lies inside the folder, so the refusal can only come from its type.
  test::put_file(dir / "f/manifest.json", R"({"icons": {"32": "manifest.json"}})");
  EXPECT_FALSE(action_icon_data_url(dir / "f"));  // not an image
  // The target is a real image, so here the refusal can only come from the path leaving the
  // folder.
  test::put_file(dir / "g/manifest.json", R"({"icons": {"32": "../e/i.svg"}})");
  EXPECT_FALSE(action_icon_data_url(dir / "g"));
}

}  // namespace
}  // namespace vesk
