/*
 * Checks how typed text becomes an address, a search or a settings page, and how addresses are
 * normalised and reduced to a host. The cases are mostly tables of input and exact expected
 * output, with the input streamed into the failure message so that a failing row can be found. The
 * search engine table is checked first, because the later tests build their expected searches from
 * a prefix plus the form-encoded text. The white space tests at the end cover the set that decides
 * trimming, and whether inner space turns text into a search.
 */
#include <gtest/gtest.h>

#include <set>

#include "util/address.h"
#include "util/go.h"
#include "util/url/url.h"
#include "util/white_space.h"

namespace vesk {
namespace {

// A prefix that belongs to no engine shows that address_for appends to what it is given: "chat"
// becomes this prefix followed by "chat".
constexpr std::string_view kPrefix = "https://search.test/?q=";

TEST(Engines, EachSearchesOnItsOwnHostOverHttps) {
  std::set<std::string> hosts;
  for (const auto& e : engines()) {
    ASSERT_TRUE(e.search_prefix.ends_with("?q=")) << e.id;
    auto u = parse_url(std::string(e.search_prefix) + "x");
    ASSERT_TRUE(u.has_value()) << e.id;
    EXPECT_EQ(u->scheme, "https") << e.id;
    EXPECT_EQ(u->query, "q=x") << e.id;
    // The set merges duplicates, so the size check below fails if two engines share a host.
    hosts.insert(u->host.value_or(""));
  }
  EXPECT_EQ(hosts.size(), 5u);
  struct Case { const char* id; const char* name; const char* path; const char* host_part; };
  const Case cases[] = {
      {"ddg", "DuckDuckGo", "/", "duckduckgo"},
      {"startpage", "Startpage", "/do/search", "startpage"},
      {"brave", "Brave Search", "/search", "brave"},
      {"qwant", "Qwant", "/", "qwant"},
      {"google", "Google", "/search", "google"},
  };
  for (const auto& c : cases) {
    const Engine& e = engine_by_id(c.id);
    EXPECT_EQ(e.id, c.id);
    EXPECT_EQ(e.name, c.name);
    auto u = parse_url(std::string(e.search_prefix));
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->pathname(), c.path) << c.id;
    // Only a part of the host is looked for, so a subdomain or another ending does not break the
    // row.
    EXPECT_NE(u->host->find(c.host_part), std::string::npos) << c.id;
  }
}

// Ids are matched exactly: neither the capitals in "DDG" nor the trailing space in "google " is
// forgiven. The fallback means a stale or damaged setting still gives a usable engine.
TEST(Engines, UnknownOrMiscasedIdsFallBackToTheFirst) {
  for (const char* id : {"bing", "", "DDG", "Google", "google "})
    EXPECT_EQ(engine_by_id(id).id, "ddg") << id;
}

TEST(AddressFor, ReadsTypedTextAsTheUserMeantIt) {
  struct Case { std::string text; std::string want; };
  const std::string p(kPrefix);
  const Case cases[] = {
      // Empty or white space only: the start page.
      {"", "http://vesk.localhost/start"},
      {"   ", "http://vesk.localhost/start"},
      {"\u3000\t\u00A0", "http://vesk.localhost/start"},
      // A scheme the user typed is kept as typed, case and all.
      {"FILE:///C:/x", "FILE:///C:/x"},
      {"  HTTPS://Example.com/A b  ", "HTTPS://Example.com/A b"},
      {"about:blank", "about:blank"},
      {"http://x y", "http://x y"},
      // Host names.
      {"example.com:8080/x", "https://example.com:8080/x"},
      {"example.technology", "https://example.technology"},
      {"Example.COM", "https://Example.COM"},
      {"sub-domain.example.org/path?q=1#f", "https://sub-domain.example.org/path?q=1#f"},
      {"localhost:3000", "http://localhost:3000"},
      {"LOCALHOST", "http://LOCALHOST"},
      {"localhost/app", "http://localhost/app"},
      {"192.168.1.1", "http://192.168.1.1"},
      {"10.0.0.1:8080/admin", "http://10.0.0.1:8080/admin"},
      // Searches.
      {"Example.COM/a b", p + "Example.COM%2Fa+b"},
      {"chat", p + "chat"},
      {"a.b1", p + "a.b1"},
      {"example.c", p + "example.c"},
      {"example.123", p + "example.123"},
      {".example.com", p + ".example.com"},
      {"example.abcdefghijklmnopqrstuvwxy", p + "example.abcdefghijklmnopqrstuvwxy"},
      {"256.1.1.1", p + "256.1.1.1"},
      {"010.0.0.1", p + "010.0.0.1"},
      {"1.2.3", p + "1.2.3"},
      {"bücher.de", p + "b%C3%BCcher.de"},
      {"vesk://x", p + "vesk%3A%2F%2Fx"},
      // Any Unicode white space makes a search, and is encoded as a byte
      // sequence, not split.
      {"example.com\u00A0x", p + "example.com%C2%A0x"},
      {"a\u2003b", p + "a%E2%80%83b"},
      // The form encoding: * - . _ stay, space is +, the rest %XX.
      {"c++ & *x-y_z.~!'()", p + "c%2B%2B+%26+*x-y_z.%7E%21%27%28%29"},
      {"caf\xC3\xA9 100%", p + "caf%C3%A9+100%25"},
  };
  for (const auto& c : cases) EXPECT_EQ(address_for(c.text, kPrefix), c.want) << c.text;
}

TEST(AddressFor, AnyBytesGiveAnAddressOrASearch) {
  // The explicit length keeps both NUL bytes, since a plain literal would end at the first one.
  // "\xE2\x80" is a three-byte UTF-8 sequence cut short, and the last two inputs are far longer
  // than any valid host name.
  const std::string odd[] = {std::string("\0\0", 2), "\xFF\xFE", "\xE2\x80", std::string(100000, '.'),
                             std::string(5000, 'a') + ".com"};
  for (const auto& t : odd) {
    std::string out = address_for(t, kPrefix);
    EXPECT_FALSE(out.empty());
    EXPECT_TRUE(out.starts_with("http://") || out.starts_with("https://")) << out.substr(0, 40);
  }
}

TEST(NormalizeAddress, AcceptsOnlyWebAddressesWithARealHost) {
  struct Case { const char* text; std::optional<std::string> want; };
  const Case cases[] = {
      {"example.com", "https://example.com/"},
      {"  Example.COM/a/../b?x#y ", "https://example.com/b?x#y"},
      {"http://EXAMPLE.org:80/", "http://example.org/"},
      {"https://example.org:8443", "https://example.org:8443/"},
      {"localhost:8000", "https://localhost:8000/"},
      {"http://localhost", "http://localhost/"},
      {"http://192.168.0.1/", "http://192.168.0.1/"},
      {"bücher.de", "https://xn--bcher-kva.de/"},
      {"ftp://example.org", std::nullopt},
      {"intranet", std::nullopt},
      {"http://intranet/", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"example.com/a b", std::nullopt},
      {"https://exa mple.com", std::nullopt},
      {"https://", std::nullopt},
      {"https://example.com:99999/", std::nullopt},
      {"javascript://example.com/%0aalert(1)", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"https://[::1]/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_address(c.text), c.want) << c.text;
}

// User, password and port are dropped, and the host comes out as the URL parser writes it. In
// "0x7f.1" the hexadecimal part is 127 and the last part fills the remaining three bytes, giving
// 127.0.0.1. The browser's own vesk.localhost pages give no host, whatever the case of their
// letters.
TEST(HostOf, GivesLowerCaseHostsOfWebAddressesOnly) {
  struct Case { const char* url; std::optional<std::string> want; };
  const Case cases[] = {
      {"https://Mail.Example.COM/inbox", "mail.example.com"},
      {"http://user:pw@example.org:8080/", "example.org"},
      {"http://[::1]:3000/", "[::1]"},
      {"http://0x7f.1/", "127.0.0.1"},
      {"http://vesk.localhost/start", std::nullopt},
      {"http://VESK.localhost/reglages", std::nullopt},
      {"ftp://example.org/", std::nullopt},
      {"file:///tmp/x", std::nullopt},
      {"example.com", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(host_of(c.url), c.want) << c.url;
}

// The caller passes the settings page it has already looked up, and that page wins even with no
// active tab. Otherwise the text goes through the same reading as address_for: it loads in the
// active tab, or in a new one when the active tab is a settings page, so that the page is not
// replaced. With no active tab nothing happens and the target is empty.
TEST(DecideGo, SettingsPagesFirstThenTheActiveTab) {
  using K = GoAction::Kind;
  struct Case {
    const char* text;
    std::optional<std::string> panel;
    bool has_active, active_is_panel;
    K kind;
    std::string target;
  };
  const std::string ddg(engine_by_id("ddg").search_prefix);
  const std::string qwant(engine_by_id("qwant").search_prefix);
  const Case cases[] = {
      {"vesk://téléchargements", "dl", true, false, K::OpenPanel, "dl"},
      {"vesk://coffre", "coffre", false, false, K::OpenPanel, "coffre"},
      {"   ", std::nullopt, true, false, K::LoadInActiveTab, "http://vesk.localhost/start"},
      {"localhost:8000", std::nullopt, true, false, K::LoadInActiveTab, "http://localhost:8000"},
      {"two words", std::nullopt, true, false, K::LoadInActiveTab, qwant + "two+words"},
      {"example.com", std::nullopt, true, true, K::OpenInNewTab, "https://example.com"},
      {"example.com", std::nullopt, false, false, K::Nothing, ""},
  };
  for (const auto& c : cases) {
    auto got = decide_go(c.text, "qwant", c.panel, c.has_active, c.active_is_panel);
    EXPECT_EQ(got.kind, c.kind) << c.text;
    EXPECT_EQ(got.target, c.target) << c.text;
  }
  // The unknown id "bing" falls back to the first engine, so the search goes to ddg instead of
  // being lost.
  EXPECT_EQ(decide_go("a b", "bing", std::nullopt, true, false).target, ddg + "a+b");
}

TEST(WhiteSpace, IsTheUnicodeWhiteSpaceSet) {
  // U+2000, U+2005 and U+200A sample both ends and the middle of one run of spaces.
  const char32_t yes[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20,   0x85,   0xA0,   0x1680, 0x2000,
                          0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  // These are mostly direct neighbours of the set, such as U+0084 and U+0086 around U+0085, to
  // catch a range that is off by one. U+180E, U+200B and U+FEFF are invisible but do not have the
  // White_Space property.
  const char32_t no[] = {0x08, 0x0E, 0x1F, 0x21, 0x84, 0x86, 0x180E, 0x200B, 0x200C, 0x2060, 0xFEFF, 0x3001};
  // The cast makes the stream print a hexadecimal number, as C++20 deletes the output of char32_t
  // to a narrow stream.
  for (char32_t c : yes) EXPECT_TRUE(is_white_space(c)) << std::hex << unsigned(c);
  for (char32_t c : no) EXPECT_FALSE(is_white_space(c)) << std::hex << unsigned(c);
  // Trimming stops at the first character that is not space on either side, so the inner U+00A0
  // stays.
  EXPECT_EQ(trim_white_space("\u2028 a\u00A0b \u3000"), "a\u00A0b");
  EXPECT_EQ(trim_white_space("\xFF a \xC2"), "\xFF a \xC2");  // broken bytes are not space
  EXPECT_EQ(trim_white_space("\xC2\xA0"), "");
  EXPECT_FALSE(contains_white_space("a\xC2"));  // a cut U+00A0 is not space
}

}  // namespace
}  // namespace vesk
