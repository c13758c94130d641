#include <gtest/gtest.h>

#include "util/url/display.h"

namespace vesk::url {
namespace {

TEST(ReadableUrl, ShowsWhatReadsTheSameAndKeepsWhatCouldMislead) {
  struct Case {
    const char* url;
    const char* shown;
  } cases[] = {
      // Host names in their own script.
      {"https://xn--bcher-kva.example/", "https://b\xC3\xBC" "cher.example/"},
      {"http://user@xn--bcher-kva.example:8080/x", "http://user@b\xC3\xBC" "cher.example:8080/x"},
      // A Cyrillic name made to look like "apple" stays in its ASCII form,
      // and so does one mixing Latin and Cyrillic letters.
      {"https://xn--80ak6aa92e.com/", "https://xn--80ak6aa92e.com/"},
      {"https://xn--pple-43d.com/", "https://xn--pple-43d.com/"},
      // A label that is not valid punycode is shown as it stands.
      {"https://xn--zz.example/", "https://xn--zz.example/"},
      // Encoded letters after the host are decoded...
      {"https://fr.example/wiki/Caf%C3%A9?q=%C3%A9t%C3%A9#%C3%A0", "https://fr.example/wiki/Caf\xC3\xA9?q=\xC3\xA9t\xC3\xA9#\xC3\xA0"},
      // ...but encoded ASCII, invisible and direction-changing characters,
      // and bytes that are not UTF-8 stay encoded.
      {"https://a.example/a%20b%2Fc%3F", "https://a.example/a%20b%2Fc%3F"},
      {"https://a.example/x%E2%80%AEgpj.exe", "https://a.example/x%E2%80%AEgpj.exe"},
      {"https://a.example/%E2%80%8B%C3%A9", "https://a.example/%E2%80%8B\xC3\xA9"},
      {"https://a.example/%C3%28%FF", "https://a.example/%C3%28%FF"},
      {"https://a.example/100%", "https://a.example/100%"},
      // Other schemes and IPv6 hosts are left alone.
      {"file:///tmp/%C3%A9", "file:///tmp/%C3%A9"},
      {"http://[::1]:8000/%C3%A9", "http://[::1]:8000/\xC3\xA9"},
      {"https://", "https://"},
  };
  for (const auto& c : cases) EXPECT_EQ(readable_url(c.url), c.shown) << c.url;
}

}  // namespace
}  // namespace vesk::url
