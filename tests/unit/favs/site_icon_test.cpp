/*
 * Tests how a site's icon is found: recognizing image bytes, listing the addresses to try, and
 * fetching them in order until one gives a usable image. Loopback servers play both the site and
 * the fallback icon service, so each test decides what is answered and can inspect the requests it
 * received.
 */
#include <gtest/gtest.h>

#include "common/loopback_server.h"
#include "favs/site_icon.h"

namespace vesk {
namespace {

// Only the 8-byte signature is genuine and the rest is padding, which is enough because sniffing
// looks at the leading bytes and the length.
std::string png(std::size_t size = 200) {
  std::string b("\x89PNG\r\n\x1a\n", 8);
  b.resize(size, 'p');
  return b;
}

TEST(SiteIcon, SniffsOnlyRealImages) {
  // The lengths are explicit because the data starts with zero bytes. The two headers differ only
  // in the image count, 1 against 0, and an icon file without images is refused.
  std::string ico("\0\0\1\0\1\0", 6), empty_ico("\0\0\1\0\0\0", 6);
  ico.resize(100, 'i');
  empty_ico.resize(100, 'i');
  std::string webp = "RIFF1234WEBPVP8 ";
  webp.resize(100, 'w');
  // WAV audio also starts with "RIFF", so the type at byte 8 has to be checked too.
  std::string riff = "RIFF1234WAVEfmt ";
  riff.resize(100, 'w');
  struct Case { std::string bytes; std::optional<std::string> want; } cases[] = {
      {png(), "png"},
      {png(64), std::nullopt},  // too short to be an icon
      {ico, "ico"},
      {empty_ico, std::nullopt},
      {std::string("\xff\xd8\xff\xe0") + std::string(100, 'j'), "jpg"},
      {"GIF89a" + std::string(100, 'g'), "gif"},
      {webp, "webp"},
      {riff, std::nullopt},
      {"<!doctype html><html><body>Not found</body></html>" + std::string(100, ' '), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sniff_icon(c.bytes), c.want) << c.bytes.substr(0, 8);
}

TEST(SiteIcon, Candidates) {
  IconFetchLimits l;
  l.service = "https://service.test/ip3/";
  auto c = icon_candidates("http://www.example.com:8080/a?b#c", l);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], "http://www.example.com:8080/apple-touch-icon.png");
  EXPECT_EQ(c[1], "https://example.com/apple-touch-icon.png");
  EXPECT_EQ(c[2], "https://service.test/ip3/example.com.ico");
  EXPECT_TRUE(icon_candidates("file:///etc/passwd").empty());
  EXPECT_TRUE(icon_candidates("javascript:alert(1)").empty());
}

// The site's own touch icon fails in each way a site can fail; the service
// (also on loopback here) then answers, so what came back shows which
// answers were refused.
TEST(SiteIcon, FallsBackPastBadAnswers) {
  const std::string good = png();
  test::LoopbackServer service([&](const test::SeenRequest&) { return test::Reply::text(good); });
  struct Case { const char* what; test::Reply site; } cases[] = {
      {"an HTML error page", test::Reply::text("<html>" + std::string(200, 'x') + "</html>")},
      {"a huge body", test::Reply::text(png(700000))},
      {"a redirect loop", test::Reply::redirect("/apple-touch-icon.png")},
      {"a site that stalls", [] {
         test::Reply r = test::Reply::text(png(5000));
         r.send_only = 100;
         r.stall = true;
         return r;
       }()},
      {"an error status with an image", test::Reply::text(png(), 404)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::LoopbackServer site([&](const test::SeenRequest&) { return c.site; });
    IconFetchLimits l;
    l.service = service.origin() + "/ip3/";
    // Bounds the stalled case, where the site sends 100 bytes and then goes silent. Without a
    // short limit the test would wait for the default one.
    l.total_timeout = std::chrono::milliseconds(1500);
    auto icon = fetch_site_icon(site.origin() + "/page", l);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->extension, "png");
    EXPECT_EQ(icon->bytes, good);
    // The service is asked for the host alone, without the port of the loopback site.
    EXPECT_EQ(service.requests().back().target, "/ip3/127.0.0.1.ico");
  }
}

TEST(SiteIcon, TheSitesOwnIconComesFirstWithABrowsersHeaders) {
  std::string gif = "GIF89a" + std::string(300, 'g');
  test::LoopbackServer site([&](const test::SeenRequest&) { return test::Reply::text(gif); });
  auto icon = fetch_site_icon(site.origin() + "/x");
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->extension, "gif");
  auto seen = site.requests();
  // One request means that the search stops at the first usable image.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/apple-touch-icon.png");
  EXPECT_EQ(seen[0].headers["accept"], "*/*");
  EXPECT_NE(seen[0].headers["user-agent"].find("Chrome/"), std::string::npos);
}

TEST(SiteIcon, NothingWhenEveryCandidateFails) {
  test::LoopbackServer none([](const test::SeenRequest&) { return test::Reply::text("no", 404); });
  IconFetchLimits l;
  // Points the service at the same failing server, so the test does not ask the default one.
  l.service = none.origin() + "/ip3/";
  EXPECT_FALSE(fetch_site_icon(none.origin() + "/", l).has_value());
}

}  // namespace
}  // namespace vesk
