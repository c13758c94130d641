/*
 * Asks the built-in page server for pages, pictures and video, and checks the status, headers and
 * body of its answers. The PageServer fixture writes real files to a temporary folder and fills a
 * PageCache; get() turns a path into a request and passes both to serve(), so a test can change
 * the background between two requests. Page HTML comes from the cache, pictures from disk, and the
 * background video in byte ranges. The last tests need no files: they check how file names map to
 * media types and which addresses count as the program's own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "main/server/internal_urls.h"
#include "main/server/serve.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// The name must match exactly, case included. A missing header gives "", the same as an empty one.
std::string header_of(const SchemeResponse& r, std::string_view name) {
  for (const auto& [k, v] : r.headers)
    if (k == name) return v;
  return "";
}

class PageServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at once out of each other's folder. Tests within
    // one process reuse the name, so TearDown has to empty it.
    root = fs::temp_directory_path() / ("vesk-srv-" + std::to_string(::getpid()));
    fs::create_directories(root / "icones");
    write("fond-3.jpg", "JPEGDATA");
    write("reglages.json", "{}");
    write("logo", "LOGO");
    write("fond-1.mp4", std::string(1000, 'v'));
    write("icones/12.png", "PNG");
    write("icones/g3.ico", "ICO");
    write("icones/example.com.png", "PNG");
    // The name 4.png has the same form as 12.png, which is served, so the refusal must come from
    // looking at the link and not at its name.
    fs::create_symlink(root / "reglages.json", root / "icones" / "4.png");
    cache.write([&](PageCacheData& c) {
      c.start_html = "START";
      c.panel_html = "PANEL";
      // This is the only folder the cache is told about, yet the /look/ files one level above it
      // are found as well.
      c.icons_dir = root / "icones";
    });
  }
  void TearDown() override { fs::remove_all(root); }
  // Binary mode keeps the byte counts exact. A folder within the name must already exist, as the
  // stream does not create it.
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(root / name, std::ios::binary) << bytes;
  }
  // Nothing checks that the file exists, which lets a test name a missing background.
  void set_video(const std::string& name) {
    cache.write([&](PageCacheData& c) { c.background = CachedFile{name, root / name, nullptr}; });
  }
  SchemeResponse get(std::string path, std::optional<std::string> range = std::nullopt) {
    SchemeRequest r{"http://vesk.localhost" + path, path, {}};
    // HTTP header names ignore case, so the server must find the range under this spelling too.
    if (range) r.headers.push_back({"rAnGe", *range});
    return serve(cache, r);
  }
  fs::path root;
  PageCache cache;
};

TEST_F(PageServer, RoutesByPath) {
  // "/start" and "/reglages" match as prefixes: "/startxyz/a" gets the page, "/sta" does not.
  // Under /look/ and /ico/ the name itself must be accepted, so reglages.json gives 404 although
  // the file is on disk.
  struct Case { std::string path; int status; std::string body; };
  const Case cases[] = {
      {"/", 200, "START"},          {"", 200, "START"},
      {"/start", 200, "START"},     {"/startxyz/a", 200, "START"},
      {"/reglages", 200, "PANEL"},  {"/reglages/dl", 200, "PANEL"},
      {"/sta", 404, ""},            {"/regl", 404, ""},
      {"/fond", 404, ""},           {"/logo", 404, ""},  // none set
      {"/look/fond-3.jpg", 200, "JPEGDATA"},
      {"/look/logo", 200, "LOGO"},
      {"/look/logo2", 404, ""},     // missing file
      {"/look/reglages.json", 404, ""},
      {"/look/fond-1.mp4", 404, ""},            // videos are never read whole
      {"/look/fond-..%2Freglages.json", 404, ""},
      {"/look/fond-/../reglages.json", 404, ""},
      {"/look/", 404, ""},
      {"/ico/12.png", 200, "PNG"},
      {"/ico/g3.ico", 200, "ICO"},
      {"/ico/example.com.png", 404, ""},  // not a name of ours
      {"/ico/4.png", 404, ""},             // a link out of the folder
      {"/ico/../reglages.json", 404, ""},
      {"/ico/", 404, ""},
      {"/other", 404, ""},
  };
  for (const auto& c : cases) {
    auto r = get(c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.body, c.body) << c.path;
  }
  auto page = get("/start");
  EXPECT_EQ(page.headers, (decltype(page.headers){{"Content-Type", "text/html; charset=utf-8"},
                                                  {"Cache-Control", "no-store"}}));
  auto img = get("/look/fond-3.jpg");
  // 31536000 seconds is 365 days. With "immutable" a client need not ask again, so a changed
  // picture needs a new address to be seen, while the pages above are never stored.
  EXPECT_EQ(img.headers, (decltype(img.headers){{"Content-Type", "image/jpeg"},
                                                {"Cache-Control", "max-age=31536000, immutable"}}));
  EXPECT_TRUE(get("/other").headers.empty());
}

TEST_F(PageServer, StreamsVideoInRanges) {
  set_video("fond-1.mp4");
  struct Case { std::optional<std::string> range; int status; std::string content_range; std::size_t len; };
  // A readable range that lies outside the 1000 bytes gives 416 with the size. One that cannot be
  // read, even through overflow, counts as absent. Start and end are judged apart: in
  // "10-20,30-40" the start is 10 and the end "20,30-40" is unreadable, so the answer runs to the
  // last byte, 1000 - 10 = 990. Both ends are included, so 100-199 is 100 bytes.
  const Case cases[] = {
      {std::nullopt, 206, "bytes 0-999/1000", 1000},
      {"bytes=100-", 206, "bytes 100-999/1000", 900},
      {" bytes= +100 - 199 ", 206, "bytes 100-199/1000", 100},
      {"bytes=100-5000", 206, "bytes 100-999/1000", 900},
      {"bytes=1000-", 416, "bytes */1000", 0},
      {"bytes=500-100", 416, "bytes */1000", 0},
      {"bytes=-500", 206, "bytes 0-999/1000", 1000},           // suffix: from 0
      {"bytes=x-1,2-3", 206, "bytes 0-999/1000", 1000},
      {"bytes=10-20,30-40", 206, "bytes 10-999/1000", 990},     // end unreadable: none
      {"items=5-9", 206, "bytes 0-999/1000", 1000},
      {"bytes=5-9\x01", 206, "bytes 0-999/1000", 1000},          // control byte: ignored
      {"bytes=99999999999999999999999-", 206, "bytes 0-999/1000", 1000},
  };
  for (const auto& c : cases) {
    // The query after /fond must not stop the path from matching.
    auto r = get("/fond?v=1", c.range);
    std::string shown = c.range.value_or("(none)");
    EXPECT_EQ(r.status, c.status) << shown;
    EXPECT_EQ(header_of(r, "Content-Range"), c.content_range) << shown;
    EXPECT_EQ(r.body.size(), c.len) << shown;
  }
  auto r = get("/fond", "bytes=100-");
  // The order is fixed as well as the count; the header at index 2, Content-Range, is covered by
  // the cases above.
  ASSERT_EQ(r.headers.size(), 4u);
  EXPECT_EQ(r.headers[0], (std::pair<std::string, std::string>{"Content-Type", "video/mp4"}));
  EXPECT_EQ(r.headers[1], (std::pair<std::string, std::string>{"Accept-Ranges", "bytes"}));
  EXPECT_EQ(r.headers[3], (std::pair<std::string, std::string>{"Content-Length", "900"}));
}

TEST_F(PageServer, CutsLargeVideosIntoTwoMebibyteChunks) {
  // One answer carries at most kMaxChunk bytes, here 2097152, even when no range was asked for.
  // Content-Range still gives the full size, so the player knows to ask for the rest.
  const std::size_t size = kMaxChunk + 12345;
  write("fond-2.webm", std::string(size, 'w'));
  set_video("fond-2.webm");
  auto r = get("/fond");
  EXPECT_EQ(r.status, 206);
  EXPECT_EQ(r.body.size(), kMaxChunk);
  EXPECT_EQ(header_of(r, "Content-Range"), "bytes 0-2097151/" + std::to_string(size));
  // The first answer ended at byte 2097151, so this one starts just after it and the remaining
  // 12345 bytes fit in one piece.
  auto tail = get("/fond", "bytes=2097152-");
  EXPECT_EQ(tail.body.size(), 12345u);
}

// An empty file has no first byte to name in a range, so it is answered like a missing one and not
// with 206 or 416.
TEST_F(PageServer, MissingOrEmptyBackgroundIsNotFound) {
  write("empty.mp4", "");
  set_video("empty.mp4");
  EXPECT_EQ(get("/fond").status, 404);
  set_video("gone.mp4");
  EXPECT_EQ(get("/fond").status, 404);
}

TEST(MimeOf, ByExtension) {
  // The ending is compared without regard to case. A name without a dot is taken whole, so "mp4"
  // is a video, and an unknown ending falls back to PNG.
  struct Case { const char* name; const char* mime; bool video; };
  const Case cases[] = {
      {"a.JPG", "image/jpeg", false}, {"a.jpeg", "image/jpeg", false}, {"a.webp", "image/webp", false},
      {"a.avif", "image/avif", false}, {"a.gif", "image/gif", false},  {"a.bmp", "image/bmp", false},
      {"a.svg", "image/svg+xml", false}, {"a.ico", "image/x-icon", false},
      {"clip.MP4", "video/mp4", true}, {"a.m4v", "video/mp4", true}, {"a.mov", "video/mp4", true},
      {"a.webm", "video/webm", true}, {"a.mkv", "video/webm", true}, {"a.ogv", "video/ogg", true},
      {"a.png", "image/png", false}, {"noext", "image/png", false}, {"mp4", "video/mp4", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mime_of(c.name), c.mime) << c.name;
    EXPECT_EQ(is_video_name(c.name), c.video) << c.name;
  }
}

TEST(InternalUrls, RecogniseTheProgramsOwnPages) {
  for (const char* yes : {"", "about:blank", "http://vesk.localhost/start", "https://vesk.localhost",
                          "http://vesk.localhost"})
    EXPECT_TRUE(is_internal_url(yes)) << yes;
  // The host must match in full, with no port and no user part. In the last address the text
  // before "@" is only a user name and the real host is evil.example.
  for (const char* no : {"about:blan", "http://vesk.local", "https://example.org", "vesk://coffre",
                         "http://vesk.localhost.example.com/", "https://vesk.localhostile.net",
                         "http://vesk.localhost:8080/", "http://vesk.localhost@evil.example/"})
    EXPECT_FALSE(is_internal_url(no)) << no;

  struct Case { const char* text; std::optional<std::string> page; };
  const Case cases[] = {
      {"vesk://", "menu"},
      {"VESK://Coffre/", "coffre"},
      {"vesk:xyz", "menu"},
      {"  vesk://T\xC3\x89L\xC3\x89" "CHARGEMENTS/ ", "dl"},
      {"http://vesk.localhost/reglages/dl", "dl"},
      {"vesk://look", "menu"},
      {"vesk://th\xC3\xA8me", "look"},
      {"vesk:mdp", "coffre"},
      {"vesk://jeux", "gaming"},
      {"vesk://sauvegardes", "backup"},
      {"vesk://favoris", "favs"},
      {"vesk://extensions", "ext"},
      {"\xC2\xA0vesk://dl\xE3\x80\x80", "dl"},  // Unicode white space trimmed
      {"vesk", std::nullopt},
      {"https://vesk.localhost/reglages", std::nullopt},
      {"example.com", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(panel_page_for(c.text), c.page) << c.text;
}

}  // namespace
}  // namespace vesk
