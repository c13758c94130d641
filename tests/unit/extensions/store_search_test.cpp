/*
 * Tests the store search from the raw page to the posted result, and the events that carry hits
 * and update outcomes. The parser tests pass pages directly to parse_store_page: links give the
 * hits and provisional names, and later data on the page supplies real names and icons. The search
 * tests serve pages from a local server and check the request as well as the answer. The last test
 * converts results to events and back.
 */
#include <gtest/gtest.h>

#include "extensions/store_events.h"
#include "extensions/store_search.h"
#include "common/loopback_server.h"
#include "test_support.h"

namespace vesk {

namespace {

// Given to the parser as the origin that icons must come from.
const std::string kImages = "https://lh3.googleusercontent.com";
const std::string kDark = "eimadpbcbfnmbkopoojfekhnkhdbieeh";
const std::string kUbol = "ddkjiahejlhfcafbddmgiahcphecmpfh";
const std::string kCom = "mdjildafknihdffpkfmmpnpoiajfjnjd";
const std::string kSponsor = "mnjggcdmjocbbbhaepdhchncahnbgone";

// VESK_TEST_DATA names the test data folder. The file is read again on each call.
std::string fixture_page() { return test::get_file(std::string(VESK_TEST_DATA) + "/extensions/store_search.html"); }

// Writes i in base 16 with the letters a to p in the last two places: 19 becomes "bd". Values from
// 0 to 255 give distinct ids made of valid letters.
std::string id_number(int i) {
  std::string id(32, 'a');
  id[30] = static_cast<char>('a' + i / 16);
  id[31] = static_cast<char>('a' + i % 16);
  return id;
}

// Sends both the search and the update address to the local server. The stall and package limits
// keep their defaults, as these tests download no package.
StoreEndpoints endpoints_for(const test::LoopbackServer& server) {
  StoreEndpoints e = default_store_endpoints();
  e.search_origin = server.origin();
  e.update_origin = server.origin();
  e.connect_timeout = std::chrono::milliseconds(5000);
  e.page_timeout = std::chrono::milliseconds(5000);
  return e;
}

}  // namespace

TEST(ParseStorePage, ReadsLinksThenNamesAndIcons) {
  auto hits = parse_store_page(fixture_page(), kImages);
  // The hits follow the order of the links on the page, so the checks below go by index.
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[0], (StoreHit{kDark, "Dark Reader", kImages + "/dark=s128-rj?a=1&b=2"}));
  EXPECT_EQ(hits[1], (StoreHit{kUbol, "uBlock Origin Lite \xE2\x80\x94 \"MV3\"", kImages + "/ubol=s128"}));
  // A store name made only of spaces keeps the slug's name.
  EXPECT_EQ(hits[2], (StoreHit{kCom, "Consent O Matic", kImages + "/com"}));
  // An icon that is not on the image server is not taken, nor is its name.
  EXPECT_EQ(hits[3], (StoreHit{kSponsor, "Sponsorblock For Youtube Skip", ""}));
}

// Hyphens separate the words, empty words vanish and first letters become capitals. Percent
// escapes and underscores pass through undecoded.
TEST(ParseStorePage, NamesFromSlugs) {
  EXPECT_EQ(name_from_slug("dark-reader"), "Dark Reader");
  EXPECT_EQ(name_from_slug("a--b"), "A B");
  EXPECT_EQ(name_from_slug("-x-"), "X");
  EXPECT_EQ(name_from_slug("caf%C3%A9_2"), "Caf%C3%A9_2");
  EXPECT_EQ(name_from_slug(""), "");
}

TEST(ParseStorePage, HostileAndOddPages) {
  // The slug "x" gives the fallback name "X", which shows in a case whenever the page's own name
  // is not accepted.
  const std::string link = "detail/x/" + kDark;
  // Ends just after the opening quote of the name, so each case supplies the name and, where
  // wanted, its closing quote.
  const std::string marker = "\"" + kDark + "\",\"" + kImages + "/i\",\"";
  struct Case {
    std::string name;
    std::string page;
    std::string hit_name;  // empty: no hit
    std::string icon;
  };
  // A name of 119 bytes is taken and one of 120 is not. Names are decoded as JSON strings, so \"
  // becomes a quote while \x41, which JSON does not know, rejects the name. A bad name does not
  // cost the hit its icon.
  const Case cases[] = {
      {"empty", "", "", ""},
      {"link at the very end", "detail/", "", ""},
      {"slug at the end", "detail/dark-reader", "", ""},
      {"id cut short", "detail/x/" + kDark.substr(0, 20), "", ""},
      {"name longer than 119 bytes", link + marker + std::string(120, 'n') + "\"", "X", kImages + "/i"},
      {"name of 119 bytes", link + marker + std::string(119, 'n') + "\"", std::string(119, 'n'), kImages + "/i"},
      {"name never closed", link + marker + "Dark", "X", kImages + "/i"},
      {"name that is not valid JSON", link + marker + "\\x41\"", "X", kImages + "/i"},
      {"escaped quote inside the name", link + marker + "say \\\"hi\\\"\"", "say \"hi\"", kImages + "/i"},
      {"icon never closed", link + "\"" + kDark + "\",\"" + kImages + "/abc", "X", kImages + "/abc"},
      {"icon without a name after it", link + "\"" + kDark + "\",\"" + kImages + "/abc\"]", "X", kImages + "/abc"},
  };
  for (const auto& c : cases) {
    auto hits = parse_store_page(c.page, kImages);
    if (c.hit_name.empty()) {
      EXPECT_TRUE(hits.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(hits.size(), 1u) << c.name;
    EXPECT_EQ(hits[0].name, c.hit_name) << c.name;
    EXPECT_EQ(hits[0].icon, c.icon) << c.name;
  }
}

TEST(ParseStorePage, StopsAtTwentyHits) {
  std::string page;
  // The ids all differ, so the count below can only come from the limit and not from dropped
  // duplicates.
  for (int i = 0; i < 30; ++i) page += "<a href=\"detail/ext-" + std::to_string(i) + "/" + id_number(i) + "\">";
  auto hits = parse_store_page(page, kImages);
  ASSERT_EQ(hits.size(), 20u);
  // The first twenty links are kept, in page order.
  EXPECT_EQ(hits[19].id, id_number(19));
  EXPECT_EQ(hits[19].name, "Ext 19");
}

TEST(StoreSearch, AsksTheSearchPageAndPostsTheHits) {
  test::LoopbackServer server([](const test::SeenRequest&) { return test::Reply::text(fixture_page()); });
  test::EventSink sink;
  // The spaces around the query and the short language code are deliberate; the checks below show
  // what becomes of them.
  start_store_search(sink.workers, sink.proxy(), "  dark reader ", "pt", endpoints_for(server));
  auto events = sink.wait_for(1);
  ASSERT_EQ(events.size(), 1u);
  const auto* results = std::get_if<StoreResults>(&events[0]);
  ASSERT_NE(results, nullptr);
  // The event returns the query exactly as it was passed in, while the address below has it
  // trimmed and encoded.
  EXPECT_EQ(results->query, "  dark reader ");
  auto hits = store_hits_of(*results);
  ASSERT_TRUE(hits);
  ASSERT_EQ(hits->size(), 4u);
  EXPECT_EQ((*hits)[0], (StoreHit{kDark, "Dark Reader", kImages + "/dark=s128-rj?a=1&b=2"}));

  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  // "pt" is widened to "pt-BR", and the same code goes into both the address and the language
  // header.
  EXPECT_EQ(seen[0].target, "/search/dark%20reader?hl=pt-BR");
  EXPECT_EQ(seen[0].headers["user-agent"], kStoreUserAgent);
  EXPECT_EQ(seen[0].headers["accept-language"], "pt-BR");
}

TEST(StoreSearch, FailuresBecomeTheirText) {
  struct Case {
    std::string name;
    test::Reply reply;
    std::string error_start;
  };
  test::Reply cut = test::Reply::text(fixture_page());
  // Only the first 100 bytes of the page are sent, so the transfer ends early.
  cut.send_only = 100;
  // The 500 reply carries a good page, which proves that the status is checked before hits are
  // accepted. The wording for the cut page is not fixed: its empty start matches any text, and the
  // check for a non-empty error does the work.
  const Case cases[] = {
      {"no hit", test::Reply::text("<html>nothing here</html>"), "aucun résultat"},
      {"empty page", test::Reply::text(""), "aucun résultat"},
      {"error status", test::Reply::text(fixture_page(), 500), "le serveur a répondu 500"},
      {"page cut short", cut, ""},
  };
  for (const auto& c : cases) {
    test::LoopbackServer server([&](const test::SeenRequest&) { return c.reply; });
    auto result = search_store("x", "fr", endpoints_for(server));
    ASSERT_FALSE(result) << c.name;
    EXPECT_TRUE(result.error().starts_with(c.error_start)) << c.name << ": " << result.error();
    EXPECT_FALSE(result.error().empty()) << c.name;
  }
}

TEST(StoreSearch, AStalledServerTimesOut) {
  test::Reply stall = test::Reply::text(fixture_page());
  // A few bytes arrive before the silence, so the limit has to cover the whole transfer and not
  // just the wait for a first byte.
  stall.send_only = 10;
  stall.stall = true;
  test::LoopbackServer server([&](const test::SeenRequest&) { return stall; });
  StoreEndpoints e = endpoints_for(server);
  // Shortened from 5 seconds to keep the test quick.
  e.page_timeout = std::chrono::milliseconds(500);
  auto result = search_store("x", "fr", e);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("timed out"), std::string::npos) << result.error();
}

TEST(StoreSearch, FollowsRedirectsOnlyToWebAddresses) {
  // Declared before `server`, whose handler refers to it, so that it is destroyed after it.
  test::LoopbackServer target([](const test::SeenRequest&) { return test::Reply::text(fixture_page()); });
  test::LoopbackServer server([&](const test::SeenRequest& r) {
    // The query becomes part of the path, so searching for "file" selects this branch and "dark"
    // the web redirect.
    if (r.target.starts_with("/search/file")) return test::Reply::redirect("file:///etc/passwd");
    return test::Reply::redirect(target.origin() + "/elsewhere", 301);
  });
  auto ok = search_store("dark", "fr", endpoints_for(server));
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->size(), 4u);
  EXPECT_FALSE(search_store("file", "fr", endpoints_for(server)));
}

TEST(StoreSearch, ALanguageCodeCannotAddHeaders) {
  test::LoopbackServer server([](const test::SeenRequest&) { return test::Reply::text(fixture_page()); });
  // The language ends up in a request header, where a line break would start a new one.
  auto result = search_store("x", "fr\r\nX-Evil: 1", endpoints_for(server));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "en-tête refusé");
  // The refusal comes before anything is sent, not from the server's answer.
  EXPECT_TRUE(server.requests().empty());
}

TEST(StoreEvents, HitsAndOutcomesRoundTrip) {
  // Quotes, a non-ASCII name and an empty icon are the values most likely to be damaged on the way
  // through an event.
  std::vector<StoreHit> hits = {{kDark, "Dark \"Reader\"", "https://x/y"}, {kUbol, "é", ""}};
  auto back = store_hits_of(store_results_event("q", hits));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, hits);
  // A failed search travels in the same event type, and its message comes back as the error.
  EXPECT_EQ(store_hits_of(store_results_event("q", fail("aucun résultat"))).error(), "aucun résultat");

  for (const UpdateOutcome& o : {UpdateOutcome{kDark, UpdateOutcome::Kind::NoUpdate, ""},
                                 UpdateOutcome{kDark, UpdateOutcome::Kind::Staged, "2.0.1"}}) {
    // `last` belongs to the event and not to the outcome, so it is checked apart from the round
    // trip.
    auto event = update_result_event(o, true);
    EXPECT_TRUE(event.last);
    EXPECT_EQ(update_outcome_of(event), o);
  }
  auto failed = update_outcome_of(update_result_event({kDark, UpdateOutcome::Kind::Failed, "boom"}, false));
  EXPECT_EQ(failed, (UpdateOutcome{kDark, UpdateOutcome::Kind::Failed, "boom"}));  // the id kept
}

}  // namespace vesk
