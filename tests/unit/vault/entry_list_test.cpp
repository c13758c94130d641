/*
 * Checks the JSON text of an entry list in both directions, plus the string escaping used when
 * text goes into a script. The writer is held to exact bytes, while the reader gets one table of
 * accepted variants and one of refused texts. Accepted texts go through parse_ok, which turns a
 * failed read into a test failure; refused ones call read_entry_list directly to look at its
 * error. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "vault/entry_list.h"
#include "vault_test_support.h"

namespace vesk {
namespace {

Entry make(std::uint64_t id, std::string site, std::string_view user, std::string_view pass) {
  Entry e;
  e.id = id;
  e.site = std::move(site);
  e.user.append(user);
  e.pass.append(pass);
  return e;
}

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns one. A failed read therefore comes back as an empty vector, so callers check the size
// before they index.
std::vector<Entry> parse_ok(std::string_view text) {
  auto r = read_entry_list(text);
  EXPECT_TRUE(r.has_value()) << text;
  return r ? std::move(*r) : std::vector<Entry>{};
}

TEST(EntryList, WritesCompactJsonWithKeysInOrder) {
  std::vector<Entry> v;
  EXPECT_EQ(write_entry_list(v).view(), "[]");
  v.push_back(make(7, "exemple.fr", "al\"ice", "a\\b\nc\x01\x7f/é"));
  // The largest 64-bit id has to keep all its digits, which a trip through a double would lose. An
  // empty user name is still written, as "", not left out.
  v.push_back(make(18446744073709551615ull, "b.fr", "", "x"));
  EXPECT_EQ(write_entry_list(v).view(),
            "[{\"id\":7,\"site\":\"exemple.fr\",\"user\":\"al\\\"ice\",\"pass\":\"a\\\\b\\nc\\u0001\x7f/é\"},"
            "{\"id\":18446744073709551615,\"site\":\"b.fr\",\"user\":\"\",\"pass\":\"x\"}]");
}

TEST(EntryList, WritesWhatAnIndependentWriterWrites) {
  // The fixture's plaintext comes from Python's json module, with the same
  // compact form; our writer must produce the very same bytes.
  Json ex = test::expected();
  auto entries = parse_ok(ex["plaintext"].get<std::string>());
  // Must stop the test on a mismatch, since the loop uses the same i for both lists.
  ASSERT_EQ(entries.size(), ex["entries"].size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].id, ex["entries"][i]["id"].get<std::uint64_t>());
    EXPECT_EQ(entries[i].site, ex["entries"][i]["site"].get<std::string>());
    EXPECT_EQ(entries[i].user.view(), ex["entries"][i]["user"].get<std::string>());
    EXPECT_EQ(entries[i].pass.view(), ex["entries"][i]["pass"].get<std::string>());
  }
  EXPECT_EQ(write_entry_list(entries).view(), ex["plaintext"].get<std::string>());
}

TEST(EntryList, RoundTripsAnyText) {
  std::string every;
  // Starts at 1, so NUL is left out; the range covers the other control characters, the quote, the
  // backslash and DEL.
  for (int c = 1; c < 128; ++c) every.push_back(static_cast<char>(c));
  // Adds UTF-8 sequences of two, three and four bytes, then U+2028 as raw bytes.
  every += "é€😀\xe2\x80\xa8";
  std::vector<Entry> v{make(1, "s", every, every), make(2, "", "", "")};
  auto back = parse_ok(write_entry_list(v).view());
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].user.view(), every);
  EXPECT_EQ(back[0].pass.view(), every);
  EXPECT_EQ(back[1].id, 2u);
}

TEST(EntryList, ReaderIsLenientWhereTheFormatAllows) {
  struct Case {
    const char* what;
    std::string text;
    std::uint64_t id;
    const char* site;
    const char* user;
    const char* pass;
  };
  const Case cases[] = {
      {"white space everywhere", " \n\t[ {\"id\" : 1 , \"site\":\"a\",\"user\":\"u\",\"pass\":\"p\"} ]\r\n ", 1, "a", "u", "p"},
      {"keys in any order", R"([{"pass":"p","user":"u","site":"a","id":2}])", 2, "a", "u", "p"},
      {"unknown keys skipped", R"([{"id":3,"x":{"a":[1,2.5e-3,-0,true,null,"s"]},"site":"a","user":"u","pass":"p","y":false}])", 3, "a", "u", "p"},
      {"unknown key repeated", R"([{"x":1,"x":2,"id":3,"site":"a","user":"u","pass":"p"}])", 3, "a", "u", "p"},
      {"array form", R"([[4,"a","u","p"]])", 4, "a", "u", "p"},
      {"escapes", R"([[5,"\u00e9\/","\ud83d\ude00","\b\f\n\r\t\"\\"]])", 5, "é/", "😀", "\b\f\n\r\t\"\\"},
      {"largest id", R"([[18446744073709551615,"a","",""]])", 18446744073709551615ull, "a", "", ""},
      {"id zero", R"([[0,"a","u","p"]])", 0, "a", "u", "p"},
  };
  for (const auto& c : cases) {
    auto v = parse_ok(c.text);
    ASSERT_EQ(v.size(), 1u) << c.what;
    EXPECT_EQ(v[0].id, c.id) << c.what;
    EXPECT_EQ(v[0].site, c.site) << c.what;
    EXPECT_EQ(v[0].user.view(), c.user) << c.what;
    EXPECT_EQ(v[0].pass.view(), c.pass) << c.what;
  }
  EXPECT_EQ(parse_ok("  []  ").size(), 0u);
  // The object form and the array form may be mixed within one list.
  EXPECT_EQ(parse_ok(R"([[1,"a","u","p"],{"id":2,"site":"b","user":"","pass":"q"}])").size(), 2u);
}

TEST(EntryList, ReaderRefusesWhatIsNotAnEntryList) {
  // The texts are std::string so that one can hold a NUL: its length of 19 takes the 17 visible
  // characters, the written NUL and the literal's own terminator. The id too large is 2^64, one
  // above the largest accepted id. Among the UTF-8 cases, C0 AF is a two-byte form of the slash
  // and ED A0 80 encodes the surrogate U+D800.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"not an array", R"({"id":1})"},
      {"unclosed", R"([[1,"a","u","p"])"},
      {"trailing text", R"([] x)"},
      {"second value", R"([] [])"},
      {"trailing comma", R"([[1,"a","u","p"],])"},
      {"element not object or array", R"([1])"},
      {"missing key", R"([{"id":1,"site":"a","user":"u"}])"},
      {"empty object", R"([{}])"},
      {"repeated site", R"([{"id":1,"site":"a","site":"b","user":"u","pass":"p"}])"},
      {"repeated id", R"([{"id":1,"id":1,"site":"a","user":"u","pass":"p"}])"},
      {"negative id", R"([[-1,"a","u","p"]])"},
      {"fractional id", R"([[1.0,"a","u","p"]])"},
      {"exponent id", R"([[1e3,"a","u","p"]])"},
      {"id too large", R"([[18446744073709551616,"a","u","p"]])"},
      {"id with leading zero", R"([[01,"a","u","p"]])"},
      {"id as string", R"([["1","a","u","p"]])"},
      {"site not a string", R"([{"id":1,"site":3,"user":"u","pass":"p"}])"},
      {"array too short", R"([[1,"a","u"]])"},
      {"array too long", R"([[1,"a","u","p","x"]])"},
      {"raw control character", "[[1,\"a\",\"u\",\"p\x01\"]]"},
      {"bad escape", R"([[1,"a","u","\x"]])"},
      {"short unicode escape", R"([[1,"a","u","\u12"]])"},
      {"lone high surrogate", R"([[1,"a","u","\ud83d"]])"},
      {"lone low surrogate", R"([[1,"a","u","\ude00"]])"},
      {"invalid UTF-8", "[[1,\"a\",\"u\",\"\xff\"]]"},
      {"overlong UTF-8", "[[1,\"a\",\"u\",\"\xc0\xaf\"]]"},
      {"UTF-8 surrogate", "[[1,\"a\",\"u\",\"\xed\xa0\x80\"]]"},
      {"truncated UTF-8", "[[1,\"a\",\"u\",\"\xe2\x82\"]]"},
      {"bad skipped value", R"([{"x":tru,"id":1,"site":"a","user":"u","pass":"p"}])"},
      {"bad skipped number", R"([{"x":1.,"id":1,"site":"a","user":"u","pass":"p"}])"},
      {"unterminated string", R"([[1,"a","u","p)"},
      {"nul inside", std::string("[[1,\"a\",\"u\",\"p\"]]\0", 19)},
  };
  for (const auto& [what, text] : cases) {
    auto r = read_entry_list(text);
    // Has to stop here on a successful read, as error() may be read only when there is no value.
    // Each refusal gives the same message, whatever was wrong with the text.
    ASSERT_FALSE(r.has_value()) << what;
    EXPECT_EQ(r.error(), "Coffre illisible.") << what;
  }
}

// The brackets balance and the four known keys are present, so depth is the only reason to refuse
// the first text. A reader that recursed once per level could run out of stack at 100000. The
// second text has the same shape with 20 levels and must pass, so a depth limit cannot be set
// below that.
TEST(EntryList, DeepNestingInSkippedValuesIsRefusedNotFollowed) {
  std::string deep = R"([{"x":)" + std::string(100000, '[') + std::string(100000, ']') +
                     R"(,"id":1,"site":"a","user":"u","pass":"p"}])";
  EXPECT_FALSE(read_entry_list(deep).has_value());
  std::string shallow = R"([{"x":)" + std::string(20, '[') + std::string(20, ']') +
                        R"(,"id":1,"site":"a","user":"u","pass":"p"}])";
  EXPECT_TRUE(read_entry_list(shallow).has_value());
}

TEST(ScriptString, CannotLeaveItsLiteral) {
  Secret out;
  append_json_string(out, "a\"b</script>\xe2\x80\xa8\xe2\x80\xa9\n", /*for_script=*/true);
  EXPECT_EQ(out.view(), "\"a\\\"b\\u003c/script>\\u2028\\u2029\\n\"");
}

}  // namespace
}  // namespace vesk
