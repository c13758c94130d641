/*
 * Checks the hand-over from a sender to a waiting audio worker: what wakes it, which wake comes
 * first and what is left afterwards. The channel holds the latest command, not a queue.
 */
#include <gtest/gtest.h>

#include <thread>

#include "audio/audio_channel.h"

namespace vesk {
namespace {

using Kind = AudioChannel::Wake::Kind;
auto soon() { return AudioChannel::Clock::now() + std::chrono::milliseconds(20); }

TEST(AudioChannel, TheNewestCommandWinsAndStopWinsOverAll) {
  AudioChannel ch;
  ch.send(AudioCommand{"a", 10, false});
  ch.send(AudioCommand{"b", 20, true});
  auto w = ch.wait_until(soon());
  EXPECT_EQ(w.kind, Kind::Command);
  EXPECT_EQ(w.command, (AudioCommand{"b", 20, true}));
  // Command "a" was replaced by "b", not queued behind it, so nothing is left to deliver.
  EXPECT_EQ(ch.wait_until(soon()).kind, Kind::Timeout);

  ch.send(AudioCommand{"c", 5, false});
  // An empty optional asks the worker to stop, and it comes before the command still pending.
  ch.send(std::nullopt);
  EXPECT_EQ(ch.wait_until(soon()).kind, Kind::Stop);
}

TEST(AudioChannel, ChangesWakeOnlyWhenListenedFor) {
  AudioChannel ch;
  ch.poke();
  // Passing false ignores the poke without using it up; the next listening wait gets it, once.
  EXPECT_EQ(ch.wait_until(soon(), false).kind, Kind::Timeout);
  EXPECT_EQ(ch.wait_until(soon()).kind, Kind::Changed);
  EXPECT_EQ(ch.wait_until(soon()).kind, Kind::Timeout);
}

TEST(AudioChannel, AWaitingWorkerWakesAtOnce) {
  AudioChannel ch;
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ch.send(AudioCommand{"x", 1, false});
  });
  auto w = ch.wait_until(AudioChannel::Clock::now() + std::chrono::seconds(30));
  t.join();
  EXPECT_EQ(w.kind, Kind::Command);
  EXPECT_EQ(w.command.device, "x");
}

TEST(AudioChannel, SendingToAnEndedWorkerFails) {
  AudioChannel ch;
  EXPECT_TRUE(ch.send(AudioCommand{}));
  ch.close();
  EXPECT_FALSE(ch.send(AudioCommand{}));
  EXPECT_FALSE(ch.send(std::nullopt));
}

}  // namespace
}  // namespace vesk
