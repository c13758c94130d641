#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "util/files.h"
#include "util/site.h"

namespace vesk {
namespace {

// The public suffix list's own test file, as the publicsuffix package
// ships it: checkPublicSuffix('host', 'registrable domain' or null).
TEST(RegistrableDomain, PassesThePublicSuffixListTests) {
  auto text = read_file("/usr/share/doc/publicsuffix/examples/test_psl.txt");
  ASSERT_TRUE(text.has_value()) << "the publicsuffix package is not installed";
  const std::regex line(R"(^checkPublicSuffix\((null|'([^']*)'), (null|'([^']*)')\);)");
  std::istringstream in(*text);
  std::string l;
  int checked = 0;
  while (std::getline(in, l)) {
    std::smatch m;
    if (!std::regex_search(l, m, line) || m[1] == "null") continue;
    std::optional<std::string> want;
    if (m[3] != "null") want = m[4].str();
    EXPECT_EQ(registrable_domain(m[2].str()), want) << m[2];
    ++checked;
  }
  EXPECT_GT(checked, 60);
}

TEST(SiteOf, KeysEveryHostOfASiteTheSameWay) {
  struct Case { const char* host; const char* want; };
  const Case cases[] = {
      {"mail.example.com", "example.com"},
      {"shop.example.co.uk", "example.co.uk"},
      {"Mail.EXAMPLE.com", "example.com"},
      {"  .www.example.com.  ", "example.com"},
      {"example.com", "example.com"},
      {"com", "com"},               // a suffix alone is its own key
      {"co.uk", "co.uk"},
      {"intranet", "intranet"},     // no known suffix: the host itself
      {"a.b.example.example", "example.example"},
      {"user.github.io", "user.github.io"},  // private suffixes count
      {"localhost", "localhost"},
      // IP addresses are their own site; the "*" rule must not make
      // 192.168.1.1 and 10.0.1.1 the same "1.1".
      {"192.168.1.1", "192.168.1.1"},
      {"10.0.1.1", "10.0.1.1"},
      {"127.0.0.1", "127.0.0.1"},
      {"[::1]", "[::1]"},
      {"[2001:db8::1]", "[2001:db8::1]"},
      {"2001:db8::1", "2001:db8::1"},
      // Names outside ASCII are keyed in the form URL hosts have.
      {"www.Bücher.de", "xn--bcher-kva.de"},
      {"xn--bcher-kva.de", "xn--bcher-kva.de"},
      {"", ""},
      {"...", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(site_of(c.host), c.want) << c.host;
  EXPECT_NE(site_of("192.168.1.1"), site_of("10.0.1.1"));
}

TEST(SiteFromText, TakesAddressesAndBareHosts) {
  struct Case { const char* text; std::optional<std::string> want; };
  const Case cases[] = {
      {"https://mail.example.com/inbox", "example.com"},
      {"HTTP://Shop.Example.co.uk:8080/x", "example.co.uk"},
      {"  https://www.example.org  ", "example.org"},
      {"mail.example.com", "example.com"},
      {"example.com:8080/x", "example.com"},
      {"www.example.com/path?q#f", "example.com"},
      {"192.168.1.1", "192.168.1.1"},
      {"10.0.1.1:8080", "10.0.1.1"},
      {"http://192.168.1.1/admin", "192.168.1.1"},
      {"https://[::1]/", "[::1]"},
      {"bücher.de", "xn--bcher-kva.de"},
      {"https://bücher.de/", "xn--bcher-kva.de"},
      // Refused.
      {"ftp://example.com/", std::nullopt},
      {"file:///etc/hosts", std::nullopt},
      {"http://vesk.localhost/start", std::nullopt},
      {"https://", std::nullopt},
      {"intranet", std::nullopt},
      {"localhost:3000", std::nullopt},
      {"exa mple.com", std::nullopt},
      {"", std::nullopt},
      {"/path.x", std::nullopt},
      {"...", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(site_from_text(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace vesk
