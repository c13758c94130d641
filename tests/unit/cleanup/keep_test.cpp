/*
 * Pins down how a site gets on or off the list of those whose logins are kept. decide_keep turns
 * typed text or the tab's address into a registrable domain, using the public suffix list, and
 * answers with a change, a refusal or nothing to do. It doesn't alter the set it is given;
 * apply_keep carries out the change as a second step. The French messages are compared word for
 * word.
 */
#include <gtest/gtest.h>

#include "cleanup/cleanup_texts.h"
#include "cleanup/keep.h"

namespace vesk {
namespace {

using Set = std::set<std::string>;

TEST(Keep, TypedSites) {
  const KeepRefused bad{std::string(kKeepBadSite)};
  const std::string huge(1 << 20, 'a');
  struct Case {
    const char* name;
    std::string typed;
    KeepDecision want;
  } cases[] = {
      {"a site", "example.com", KeepChange{"example.com", true}},
      {"an address", "https://Mail.Example.co.uk/inbox?x#y", KeepChange{"example.co.uk", true}},
      {"host and port", "www.example.com:8080/x", KeepChange{"example.com", true}},
      {"white space around", "  example.org \t", KeepChange{"example.org", true}},
      {"non-ASCII", "bücher.de", KeepChange{"xn--bcher-kva.de", true}},
      {"empty", "", bad},
      {"blank", "   ", bad},
      {"a megabyte", huge + ".com", bad},
      {"IPv4", "192.168.1.1", bad},
      {"IPv4 address", "http://10.0.0.1/", bad},
      {"IPv6", "http://[::1]:8080/", bad},
      {"a public suffix", "co.uk", bad},
      {"a bare suffix", "com", bad},
      {"no known suffix", "localhost", bad},
      // The list's default rule: an unlisted ending is a suffix of its own.
      {"unlisted ending", "nas.printer.lan", KeepChange{"printer.lan", true}},
      {"other scheme", "ftp://example.com", bad},
      {"white space inside", "exa mple.com", bad},
      {"own pages", "http://vesk.localhost/start", bad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With no explicit choice and an empty set, the call flips a site that isn't listed, so each
    // accepted site comes out as true.
    EXPECT_EQ(decide_keep(c.typed, "", std::nullopt, Set{}), c.want);
  }
}

TEST(Keep, OnOrFlipAndTheTabsSite) {
  const Set kept = {"example.com"};
  struct Case {
    const char* name;
    // No value means nothing was typed and the tab's address is used. Empty text still counts as
    // typed and is refused, as the test above shows.
    std::optional<std::string_view> typed;
    const char* tab_url;
    // Without a value the current state is flipped. With one, that state is returned even if it is
    // already so: example.org, which isn't listed, still gives a change to false.
    std::optional<bool> on;
    KeepDecision want;
  } cases[] = {
      {"flip off", "example.com", "", std::nullopt, KeepChange{"example.com", false}},
      {"flip on", "example.org", "", std::nullopt, KeepChange{"example.org", true}},
      {"on stays on", "example.com", "", true, KeepChange{"example.com", true}},
      {"off explicit", "example.org", "", false, KeepChange{"example.org", false}},
      {"tab's site", std::nullopt, "https://www.example.com/a", std::nullopt, KeepChange{"example.com", false}},
      {"tab's other site", std::nullopt, "https://shop.example.net/", std::nullopt,
       KeepChange{"example.net", true}},
      {"no tab", std::nullopt, "", std::nullopt, KeepNothing{}},
      {"start page", std::nullopt, "http://vesk.localhost/start", true, KeepNothing{}},
      {"tab on an address", std::nullopt, "http://192.168.1.1/", std::nullopt,
       KeepRefused{std::string(kKeepBadSite)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decide_keep(c.typed, c.tab_url, c.on, kept), c.want);
  }
}

TEST(Keep, AListedEntryThatIsNoSiteCanStillBeLetGo) {
  // Neither entry passes the site check, so letting go has to match the set before that check can
  // refuse. Being listed also turns the flip into off, and the tab's address is matched by its
  // host, without the path.
  const Set kept = {"localhost", "192.168.1.1"};
  EXPECT_EQ(decide_keep("localhost", "", false, kept), (KeepDecision{KeepChange{"localhost", false}}));
  EXPECT_EQ(decide_keep("192.168.1.1", "", std::nullopt, kept), (KeepDecision{KeepChange{"192.168.1.1", false}}));
  EXPECT_EQ(decide_keep(std::nullopt, "http://192.168.1.1/x", std::nullopt, kept),
            (KeepDecision{KeepChange{"192.168.1.1", false}}));
  // But never kept again.
  EXPECT_EQ(decide_keep("localhost", "", true, kept), (KeepDecision{KeepRefused{std::string(kKeepBadSite)}}));
}

TEST(Keep, ApplyingAChange) {
  Set kept = {"a.example"};
  // The return value tells whether the set really changed, so repeating the same change gives
  // false.
  EXPECT_TRUE(apply_keep(kept, {"b.example", true}));
  EXPECT_FALSE(apply_keep(kept, {"b.example", true}));
  EXPECT_TRUE(apply_keep(kept, {"a.example", false}));
  EXPECT_FALSE(apply_keep(kept, {"a.example", false}));
  EXPECT_EQ(kept, Set{"b.example"});
}

TEST(Keep, Toasts) {
  EXPECT_EQ(kept_toast("example.com"), "Tu restes connecté sur example.com");
  EXPECT_EQ(unkept_toast("example.com"), "example.com sera effacé quand tu fermeras ses onglets");
  EXPECT_EQ(erased_toast("example.com"), "example.com effacé");
  // French uses the singular for 0 as well as for 1; the plural starts at 2.
  EXPECT_EQ(clean_now_toast(0), "Ménage fait : 0 site");
  EXPECT_EQ(clean_now_toast(1), "Ménage fait : 1 site");
  EXPECT_EQ(clean_now_toast(2), "Ménage fait : 2 sites");
}

}  // namespace
}  // namespace vesk
