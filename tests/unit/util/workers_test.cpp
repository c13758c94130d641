#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "util/workers.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

TEST(Workers, FinishWaitsForTheJobsInFlightAndRefusesNewOnes) {
  Workers w;
  std::atomic<int> done = 0;
  std::promise<void> go;
  std::shared_future<void> gate = go.get_future().share();
  for (int i = 0; i < 3; ++i)
    w.run([&, gate] {
      gate.wait();
      ++done;
    });
  EXPECT_EQ(w.running(), 3);
  EXPECT_FALSE(w.finish(50ms));  // still held: the caller knows not to tear down
  go.set_value();
  EXPECT_TRUE(w.finish(10s));
  EXPECT_EQ(done, 3);
  w.run([&] { ++done; });  // the program is ending: nothing new starts
  EXPECT_TRUE(w.finish(10s));
  EXPECT_EQ(done, 3);
}

TEST(Workers, WhatAJobHoldsIsReleasedBeforeItCountsAsFinished) {
  Workers w;
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  w.run([held = std::move(held)] {});
  ASSERT_TRUE(w.finish(10s));
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace vesk
