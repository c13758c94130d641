// What the web-platform-tests table does not cover: bytes that are not
// UTF-8, hostile sizes, and the serialiser reading back its own output.
#include <gtest/gtest.h>

#include <random>

#include "unit/util/wpt_json.h"
#include "util/url/url.h"

namespace vesk {
namespace {

TEST(UrlParser, SerialisedAddressesReadBackUnchanged) {
  auto table = testing::read_wpt_table(VESK_TEST_DATA "/url/urltestdata.json");
  ASSERT_TRUE(table.has_value());
  int checked = 0;
  for (const auto& c : *table) {
    if (!c.is_object() || !c.contains("href")) continue;
    const std::string href = c["href"].get<std::string>();
    auto again = parse_url(href);
    ASSERT_TRUE(again.has_value()) << href;
    EXPECT_EQ(again->href(), href);
    ++checked;
  }
  EXPECT_GT(checked, 300);
}

TEST(UrlParser, BytesThatAreNotUtf8AreEncodedNotReplaced) {
  struct Case { std::string in; std::optional<std::string> want; };
  const Case cases[] = {
      {"http://example.com/caf\xE9?q=\xE9#\xE9", "http://example.com/caf%E9?q=%E9#%E9"},
      {"http://example.com/%E9", "http://example.com/%E9"},
      {"foo:\xFF\xFE", "foo:%FF%FE"},
      {"foo://h\xE9st/", "foo://h%E9st/"},
      {"http://h\xE9st/", std::nullopt},  // a special host must be valid UTF-8
      {std::string("http://a\0b/", 11), std::nullopt},
      {std::string("foo:a\0b", 7), "foo:a%00b"},
  };
  for (const auto& c : cases) {
    auto got = parse_url(c.in);
    if (!c.want) {
      EXPECT_FALSE(got.has_value()) << c.in;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.in;
    EXPECT_EQ(got->href(), *c.want);
  }
}

TEST(UrlParser, HostileSizesEndWithAResult) {
  const std::string big(1 << 20, 'a');
  std::string dots;
  for (int i = 0; i < 100000; ++i) dots += "../";
  std::string segments;
  for (int i = 0; i < 100000; ++i) segments += "a/";
  EXPECT_EQ(parse_url("http://x/" + dots)->href(), "http://x/");
  EXPECT_EQ(parse_url("http://x/" + segments)->path.size(), 100001u);
  EXPECT_EQ(parse_url("http://" + big + ".com/")->host->size(), big.size() + 4);
  EXPECT_FALSE(parse_url("http://x:" + std::string(100000, '9') + "/").has_value());
  EXPECT_FALSE(parse_url("http://" + std::string(100000, '1') + "/").has_value());
  EXPECT_FALSE(parse_url("http://[" + std::string(100000, ':') + "]/").has_value());
  EXPECT_EQ(parse_url("http://" + std::string(100000, '@') + "x/")->host, "x");
  // Long names outside ASCII convert up to ICU's punycode limit, and fail
  // cleanly past it.
  EXPECT_TRUE(parse_url("http://b\xC3\xBC" + std::string(500, 'a') + ".de/").has_value());
  EXPECT_FALSE(parse_url("http://b\xC3\xBC" + big + ".de/").has_value());
}

// Random bytes drawn from the characters the parser cares about: every
// result is either a failure or an address that reads back as itself.
TEST(UrlParser, RandomInputsGiveStableResults) {
  const std::string alphabet = "aA0:/\\?#@[].%2e%2E|^ \t\n\x01\x7F\xC3\xA9\xE9xn--fileFILEhttp";
  const Url base = *parse_url("http://user:pw@example.com:8080/a/b?q#f");
  const Url file_base = *parse_url("file:///C:/dir/file");
  std::mt19937 rng(12345);
  for (int i = 0; i < 20000; ++i) {
    std::string in;
    const int len = int(rng() % 24);
    for (int k = 0; k < len; ++k) in.push_back(alphabet[rng() % alphabet.size()]);
    if (i % 3 == 1) in = "http://" + in;
    if (i % 3 == 2) in = "file:" + in;
    for (const Url* b : {static_cast<const Url*>(nullptr), &base, &file_base}) {
      auto got = parse_url(in, b);
      if (!got) continue;
      auto again = parse_url(got->href());
      ASSERT_TRUE(again.has_value()) << got->href();
      EXPECT_EQ(again->href(), got->href()) << "input " << in;
    }
  }
}

}  // namespace
}  // namespace vesk
