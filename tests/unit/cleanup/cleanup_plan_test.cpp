/*
 * Checks the planning of a clearing pass, which works on plain sets and touches no real data.
 * plan_pass takes a request, the recorded origins, the kept sites, the open tabs and the names the
 * engine holds, and works out the sites to clear and which recorded origins are taken or stay.
 * merge joins two requests into one, and complete then removes from the record what was confirmed
 * cleared. The constants below are shared, so changing one shifts the expected sets of several
 * tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cleanup/cleanup_plan.h"

namespace vesk {
namespace {

using Set = std::set<std::string>;

const Set kRecorded = {
    "https://a.example",       // kept
    "https://www.b.example",   // open in a normal tab
    "https://c.example",       // closed
    "https://mail.c.example",  // closed, same site
    "https://d.example",       // open in a private tab only
    "http://10.0.0.1:8080",    // closed, an address is its own site
};
// Kept entries are sites, not origins. k.example is never recorded and appears only among the held
// names, so it checks that those are filtered too.
const Set kKept = {"a.example", "k.example"};
const std::vector<OpenTab> kTabs = {
    {"https://b.example/page", false},
    {"https://d.example/", true},
    {"http://vesk.localhost/start", false},
};
// What the engine reports holding data for: a cookie domain, a kept site, a
// site never recorded, a name that is no host.
const Set kHeld = {".c.example", "k.example", "f.example", "Local files"};

TEST(CleanupPlan, ChoicePerMode) {
  struct Case {
    const char* name;
    PassRequest request;
    // Can name a site without any recorded origin: f.example is known only from the engine's held
    // names.
    Set sites;
    // The recorded origins that belong to those sites, so erasing e.example leaves this empty
    // while the site is still listed.
    Set taken;
  } cases[] = {
      {"start spares only kept sites", sweep_request(PassKind::Start),
       {"b.example", "c.example", "d.example", "10.0.0.1", "f.example"},
       {"https://www.b.example", "https://c.example", "https://mail.c.example", "https://d.example",
        "http://10.0.0.1:8080"}},
      {"quit spares only kept sites", sweep_request(PassKind::Quit),
       {"b.example", "c.example", "d.example", "10.0.0.1", "f.example"},
       {"https://www.b.example", "https://c.example", "https://mail.c.example", "https://d.example",
        "http://10.0.0.1:8080"}},
      {"clean now spares kept sites and normal tabs, not private ones", sweep_request(PassKind::CleanNow),
       {"c.example", "d.example", "10.0.0.1", "f.example"},
       {"https://c.example", "https://mail.c.example", "https://d.example", "http://10.0.0.1:8080"}},
      {"automatic as clean now", sweep_request(PassKind::Auto),
       {"c.example", "d.example", "10.0.0.1", "f.example"},
       {"https://c.example", "https://mail.c.example", "https://d.example", "http://10.0.0.1:8080"}},
      {"erase of a kept site", erase_request("a.example"), {"a.example"}, {"https://a.example"}},
      {"erase of a site open in a tab", erase_request("b.example"), {"b.example"}, {"https://www.b.example"}},
      {"erase of a site never recorded", erase_request("e.example"), {"e.example"}, {}},
      {"erase merged into clean now", merge(sweep_request(PassKind::CleanNow), erase_request("a.example")),
       {"a.example", "c.example", "d.example", "10.0.0.1", "f.example"},
       {"https://a.example", "https://c.example", "https://mail.c.example", "https://d.example",
        "http://10.0.0.1:8080"}},
      {"nothing asked", PassRequest{}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CleanupPlan plan = plan_pass(c.request, kRecorded, kKept, kTabs, kHeld);
    EXPECT_EQ(plan.sites, c.sites);
    EXPECT_EQ(plan.taken, c.taken);
    // Every recorded origin is either taken or stays, never both.
    Set all = plan.taken;
    // insert reports false for an origin already in taken, which catches one on both sides; the
    // comparison after the loop catches one on neither.
    for (const std::string& o : plan.stays) EXPECT_TRUE(all.insert(o).second) << o;
    EXPECT_EQ(all, kRecorded);
  }
}

TEST(CleanupPlan, TheEnginesRecordsToRemoveBySite) {
  CleanupPlan plan = plan_pass(sweep_request(PassKind::CleanNow), kRecorded, kKept, kTabs,
                               {".c.example", "mail.c.example", "k.example", "f.example", "Local files", "."});
  // Names are grouped under their site, so the cookie domain .c.example and the host
  // mail.c.example share an entry. The kept k.example is left out, as are "Local files" and ".",
  // which belong to no site.
  EXPECT_EQ(plan.held_names, (std::map<std::string, Set>{{"c.example", {".c.example", "mail.c.example"}},
                                                         {"f.example", {"f.example"}}}));
}

TEST(CleanupPlan, EraseClearsTheSitesUsualOriginsEvenUnvisited) {
  CleanupPlan plan = plan_pass(erase_request("a.example"), kRecorded, kKept, kTabs);
  EXPECT_EQ(plan.origins, (Set{"https://a.example", "https://www.a.example", "http://a.example"}));
  plan = plan_pass(erase_request("10.0.0.1"), kRecorded, kKept, kTabs);
  // The recorded origin with port 8080 joins the two usual ones. An address gets no www form.
  EXPECT_EQ(plan.origins, (Set{"http://10.0.0.1:8080", "https://10.0.0.1", "http://10.0.0.1"}));
}

TEST(CleanupPlan, OriginsToClearAreTheTakenOnesForASweep) {
  CleanupPlan plan = plan_pass(sweep_request(PassKind::Quit), kRecorded, kKept, {});
  // Unlike an erase, a sweep adds no unvisited origins.
  EXPECT_EQ(plan.origins, plan.taken);
  EXPECT_EQ(plan.stays, Set{"https://a.example"});
}

// The record used to lose an origin as soon as its clearing was asked for;
// an origin now leaves only once its site is confirmed cleared.
TEST(CleanupPlan, ConfirmRemovesOnlyWhatWasCleared) {
  CleanupRecord record{.origins = kRecorded};
  CleanupPlan plan = plan_pass(sweep_request(PassKind::Quit), record.origins, kKept, {});
  // Visited while the pass ran: not in the plan, so not removed.
  record.origins.insert("https://new.c.example");

  EXPECT_EQ(complete(record, plan, {"c.example", "10.0.0.1", "unrelated.example"}), 2u);
  EXPECT_TRUE(record.dirty);
  EXPECT_EQ(record.origins, (Set{"https://a.example", "https://www.b.example", "https://d.example",
                                 "https://new.c.example"}));

  // The next pass takes what failed.
  record.dirty = false;
  CleanupPlan next = plan_pass(sweep_request(PassKind::Quit), record.origins, kKept, {});
  EXPECT_TRUE(next.taken.contains("https://www.b.example"));
  EXPECT_TRUE(next.taken.contains("https://d.example"));

  // An interrupted clearing confirms nothing and changes nothing.
  EXPECT_EQ(complete(record, next, {}), 0u);
  // The flag was reset above, so this shows that a call confirming nothing doesn't set it again.
  EXPECT_FALSE(record.dirty);
  EXPECT_EQ(record.origins.size(), 4u);
}

TEST(CleanupPlan, MergeKeepsTheSweepThatSparesLeastAndEveryErasedSite) {
  struct Case {
    // A sweep of kind Auto gives way to CleanNow, and both give way to a kind that ignores open
    // tabs. Erased sites add up and survive beside a sweep.
    PassRequest a, b, want;
  } cases[] = {
      {sweep_request(PassKind::Auto), sweep_request(PassKind::CleanNow), sweep_request(PassKind::CleanNow)},
      {sweep_request(PassKind::CleanNow), sweep_request(PassKind::Auto), sweep_request(PassKind::CleanNow)},
      {sweep_request(PassKind::CleanNow), sweep_request(PassKind::Quit), sweep_request(PassKind::Quit)},
      {sweep_request(PassKind::Start), sweep_request(PassKind::Auto), sweep_request(PassKind::Start)},
      {erase_request("a.example"), erase_request("b.example"), PassRequest{.erase = {"a.example", "b.example"}}},
      {erase_request("a.example"), sweep_request(PassKind::Auto),
       PassRequest{.sweep = PassKind::Auto, .erase = {"a.example"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(merge(c.a, c.b), c.want);
    // Swapping the arguments must give the same request, so the order in which requests arrive
    // doesn't matter.
    EXPECT_EQ(merge(c.b, c.a), c.want);
  }
  // An empty site name gives the empty request, which plans nothing.
  EXPECT_EQ(erase_request(""), PassRequest{});
}

}  // namespace
}  // namespace vesk
