#include <gtest/gtest.h>

#include "cleanup/auto_clean.h"
#include "cleanup/last_clean.h"
#include "cleanup/pass_queue.h"

namespace vesk {
namespace {

using std::chrono::seconds;

TEST(PassQueue, OnePassAtATimeAndRequestsWhileRunningMergeIntoTheNext) {
  PassQueue q;
  EXPECT_EQ(request_pass(q, sweep_request(PassKind::Auto)), sweep_request(PassKind::Auto));
  // Asked for while the first runs: nothing starts.
  EXPECT_EQ(request_pass(q, erase_request("a.example")), std::nullopt);
  EXPECT_EQ(request_pass(q, sweep_request(PassKind::CleanNow)), std::nullopt);
  EXPECT_EQ(request_pass(q, erase_request("b.example")), std::nullopt);
  EXPECT_EQ(q.running, sweep_request(PassKind::Auto));

  const PassRequest merged{.sweep = PassKind::CleanNow, .erase = {"a.example", "b.example"}};
  EXPECT_EQ(pass_finished(q), merged);
  EXPECT_EQ(q.running, merged);
  EXPECT_EQ(q.waiting, std::nullopt);

  EXPECT_EQ(pass_finished(q), std::nullopt);
  EXPECT_EQ(q.running, std::nullopt);
  // Idle again: the next request starts at once.
  EXPECT_EQ(request_pass(q, sweep_request(PassKind::Quit)), sweep_request(PassKind::Quit));
}

class Schedule : public testing::Test {
 protected:
  TimePoint t0 = TimePoint{} + std::chrono::hours(5);
  AutoClean a;
};

TEST_F(Schedule, ArmsOnceAndFiresAtTheFirstTime) {
  EXPECT_TRUE(arm_auto_clean(a, t0, kCleanAfterSiteLeft, true, false));
  EXPECT_EQ(auto_clean_wakeup(a), t0 + seconds(20));
  // Later events do not move it, not even a shorter delay.
  EXPECT_FALSE(arm_auto_clean(a, t0 + seconds(3), kCleanAfterUnkeep, true, false));
  EXPECT_FALSE(arm_auto_clean(a, t0 + seconds(4), kCleanAfterTabClosed, true, false));
  EXPECT_EQ(auto_clean_wakeup(a), t0 + seconds(20));

  EXPECT_FALSE(auto_clean_due(a, t0 + seconds(19), true));
  EXPECT_TRUE(auto_clean_due(a, t0 + seconds(20), true));
  EXPECT_EQ(auto_clean_wakeup(a), std::nullopt);
  EXPECT_FALSE(auto_clean_due(a, t0 + seconds(21), true));  // one-shot

  // Once fired it can be armed again.
  EXPECT_TRUE(arm_auto_clean(a, t0 + seconds(30), kCleanAfterTabClosed, true, false));
  EXPECT_EQ(auto_clean_wakeup(a), t0 + seconds(38));
}

TEST_F(Schedule, TheDelays) {
  EXPECT_EQ(kCleanAfterTabClosed, seconds(8));
  EXPECT_EQ(kCleanAfterSiteLeft, seconds(20));
  EXPECT_EQ(kCleanAfterUnkeep, seconds(5));
}

TEST_F(Schedule, NothingWhileOffOrQuitting) {
  EXPECT_FALSE(arm_auto_clean(a, t0, kCleanAfterTabClosed, false, false));
  EXPECT_FALSE(arm_auto_clean(a, t0, kCleanAfterTabClosed, true, true));
  EXPECT_EQ(auto_clean_wakeup(a), std::nullopt);

  // Switched off after arming: the time passes without a pass.
  ASSERT_TRUE(arm_auto_clean(a, t0, kCleanAfterTabClosed, true, false));
  EXPECT_FALSE(auto_clean_due(a, t0 + seconds(9), false));
  EXPECT_EQ(auto_clean_wakeup(a), std::nullopt);

  ASSERT_TRUE(arm_auto_clean(a, t0, kCleanAfterTabClosed, true, false));
  cancel_auto_clean(a);
  EXPECT_FALSE(auto_clean_due(a, t0 + seconds(60), true));
}

TEST_F(Schedule, LeavingASite) {
  struct Case {
    const char* from;
    const char* to;
    bool leaves;
  } cases[] = {
      {"https://a.example/x", "https://b.example/", true},
      {"https://a.example/x", "https://www.a.example/y", false},
      {"https://a.example/x", "http://vesk.localhost/start", true},
      {"http://vesk.localhost/start", "https://a.example/", false},
      {"", "https://a.example/", false},
      {"about:blank", "https://a.example/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(leaves_site(c.from, c.to), c.leaves) << c.from << " -> " << c.to;
}

TEST(LastClean, WhatTheSummaryShows) {
  const TimePoint t0 = TimePoint{} + std::chrono::hours(5);
  EXPECT_EQ(last_clean_json(std::nullopt, t0), nullptr);
  EXPECT_EQ(last_clean_json(LastClean{3, t0}, t0 + std::chrono::milliseconds(125900)),
            (OrderedJson{{"count", 3}, {"secs", 125}}));
  EXPECT_EQ(last_clean_json(LastClean{0, t0}, t0 - seconds(1)), (OrderedJson{{"count", 0}, {"secs", 0}}));

  EXPECT_TRUE(counts_as_last_clean(sweep_request(PassKind::CleanNow), 0));
  EXPECT_TRUE(counts_as_last_clean(sweep_request(PassKind::Auto), 2));
  EXPECT_FALSE(counts_as_last_clean(sweep_request(PassKind::Auto), 0));
  EXPECT_FALSE(counts_as_last_clean(sweep_request(PassKind::Start), 4));
  EXPECT_FALSE(counts_as_last_clean(sweep_request(PassKind::Quit), 4));
  EXPECT_FALSE(counts_as_last_clean(erase_request("a.example"), 1));
}

}  // namespace
}  // namespace vesk
