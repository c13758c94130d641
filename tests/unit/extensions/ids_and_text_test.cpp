/*
 * Checks the small text functions around extension ids, store addresses and manifests, mostly as
 * tables of input and expected result. An id is 32 letters from a to p, each standing for four
 * bits, and the tests cover finding one in text, writing one from bytes and deriving one from a
 * path. The rest covers search text encoding, language tags, which addresses may stand in for the
 * store, and blanking comments before JSON is parsed.
 */
#include <gtest/gtest.h>

#include <array>

#include "extensions/extension_id.h"
#include "extensions/store_config.h"
#include "extensions/text_util.h"

namespace vesk {

namespace {
const std::string kId = "eimadpbcbfnmbkopoojfekhnkhdbieeh";
}

TEST(ParseExtensionId, FindsTheIdInTypedTextOrLinks) {
  struct Case {
    std::string text;
    std::optional<std::string> id;
  };
  // A run of letters has to be exactly 32 long. With 33 the whole run is refused instead of being
  // cut to its first 32, and a failed run does not stop the search from finding a later one.
  const Case cases[] = {
      {kId, kId},
      {"  " + kId + "\n", kId},
      {"https://chromewebstore.google.com/detail/dark-reader/" + kId + "?hl=fr&utm_source=x", kId},
      {"https://chrome.google.com/webstore/detail/" + kId, kId},
      {"é" + kId + "ü", kId},                       // non-ASCII separates runs
      {"EIMADPBCBFNMBKOPOOJFEKHNKHDBIEEH", std::nullopt},  // upper case
      {kId + "a", std::nullopt},                     // 33 letters
      {"q" + kId.substr(1), std::nullopt},           // a letter past "p"
      {kId.substr(0, 31), std::nullopt},
      {kId.substr(0, 16) + "1" + kId.substr(17), std::nullopt},  // digit inside the run
      {"", std::nullopt},
      {"x/" + kId.substr(0, 20) + "/" + kId, kId},   // first run too short, second is the id
  };
  for (const auto& c : cases) EXPECT_EQ(parse_extension_id(c.text), c.id) << c.text;
}

// Each byte gives two letters, with a for 0 and p for 15. So 0x0f becomes "ap", 0xf0 becomes "pa",
// and the last byte, 0x5a, becomes "fk" at positions 30 and 31.
TEST(ExtensionId, BytesAreWrittenAsLettersHighHalfFirst) {
  std::array<std::uint8_t, 16> bytes{};
  bytes[0] = 0x0f;
  bytes[1] = 0xf0;
  bytes[15] = 0x5a;
  std::string id = extension_id_from_bytes(bytes);
  EXPECT_EQ(id.substr(0, 4), "appa");
  EXPECT_EQ(id.substr(30), "fk");
  EXPECT_TRUE(is_extension_id(id));
}

TEST(ExtensionId, UnpackedFolderIdDependsOnlyOnThePath) {
  // First 16 bytes of SHA-256("abc") = ba7816bf8f01cfea414140de5dae2223.
  EXPECT_EQ(extension_id_for_path("abc"), "lkhibglpipabmpokebebeanofnkocccd");
  // The digest of "abc" above starts with ba, which gives l for 11 and k for 10, the first two
  // letters of its id.
  EXPECT_EQ(extension_id_for_path("/home/a/ext"), extension_id_for_path("/home/a/ext"));
  EXPECT_NE(extension_id_for_path("/home/a/ext"), extension_id_for_path("/home/a/ext2"));
}

TEST(EncodeComponent, TrimsAndEncodesEveryOtherByte) {
  struct Case {
    std::string in, out;
  };
  // Encoding works on UTF-8 bytes, so é gives two escapes. A space inside the text becomes %20,
  // while spaces at the ends are dropped before encoding.
  const Case cases[] = {
      {"dark reader", "dark%20reader"},
      {"  \t dark\n", "dark"},
      {"\xC2\xA0" "a" "\xE3\x80\x80", "a"},     // no-break space and ideographic space trimmed
      {"Aa0-._~", "Aa0-._~"},
      {"é", "%C3%A9"},
      {"a+b&c=d/e?f#g%", "a%2Bb%26c%3Dd%2Fe%3Ff%23g%25"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(encode_component(c.in), c.out) << c.in;
}

// A code without a regional form, such as fr, passes through unchanged.
TEST(StoreLanguageTag, MapsTheTwoRegionalCodes) {
  EXPECT_EQ(store_language_tag("zh"), "zh-CN");
  EXPECT_EQ(store_language_tag("pt"), "pt-BR");
  EXPECT_EQ(store_language_tag("fr"), "fr");
  EXPECT_EQ(store_language_tag("de"), "de");
}

TEST(StoreConfig, OnlyAStoreOnThisMachineReplacesTheRealOne) {
  for (const char* yes : {"http://127.0.0.1:8080", "http://localhost:1", "http://[::1]:65535"}) {
    auto e = loopback_store_endpoints(yes);
    ASSERT_TRUE(e) << yes;
    EXPECT_EQ(e->search_origin, yes);
    EXPECT_EQ(e->update_origin, yes);
    EXPECT_EQ(e->image_origin, yes);
  }
  for (const char* no : {"", "https://127.0.0.1:8080", "http://127.0.0.1", "http://127.0.0.1:", "http://127.0.0.1:80/x",
                         "http://127.0.0.1:123456", "http://127.0.0.1.evil.org:80", "http://example.com:80",
                         "http://localhost:80@evil.org"})
    EXPECT_FALSE(loopback_store_endpoints(no)) << no;
}

TEST(TextHelpers, CommentsAreBlankedOnlyOutsideStrings) {
  // The input has comment marks inside two strings, one of them after an escaped quote. Mistaking
  // that quote for the end of the string would blank the rest of it.
  std::string in = "{\"a\": \"http://x/*y*/\", // note\n /* block\n */ \"b\": \"\\\"//\"}";
  std::string out = blank_json_comments(in);
  // Comments are overwritten and not cut out, so what follows them stays at the same offset.
  EXPECT_EQ(out.size(), in.size());
  EXPECT_NE(out.find("\"http://x/*y*/\""), std::string::npos);
  EXPECT_NE(out.find("\"\\\"//\""), std::string::npos);
  EXPECT_EQ(out.find("note"), std::string::npos);
  EXPECT_EQ(out.find("block"), std::string::npos);
  EXPECT_EQ(strip_leading_boms("\xEF\xBB\xBF\xEF\xBB\xBF{}"), "{}");
}

}  // namespace vesk
