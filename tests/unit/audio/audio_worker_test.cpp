/*
 * Drives the audio worker against an in-memory sound server and checks which streams it moves,
 * which levels it sets and which events it posts. Most tests run on one thread: they call pass()
 * by hand, change the fake's state between passes as a server or a desktop mixer would, and move a
 * clock that stands still otherwise. What the worker should do is then read from the fake's state,
 * its call records and the posted events. The last test runs the real loop on a thread, where the
 * fake's state must be read and changed under its lock.
 */
#include <gtest/gtest.h>

#include <thread>

#include "audio/audio_worker.h"
#include "platform/fake/fake_sound_server.h"

namespace vesk {
namespace {

// The tag that marks a stream as belonging to this run; streams with another tag or an empty one
// must be left alone.
constexpr const char* kRun = "a1b2c3d4e5f6";

// Two outputs, vesk playing on the first, another program on the first too.
class AudioWorkerTest : public ::testing::Test {
 protected:
  // All three streams start on the default output, so any move shows as a change of device.
  AudioWorkerTest() {
    sound->plug("speakers", "Haut-parleurs");
    sound->plug("headset", "Casque");
    sound->state.default_id = "speakers";
    vesk_stream = sound->add_stream("speakers", kRun);
    other = sound->add_stream("speakers", "");
    older_vesk = sound->add_stream("speakers", "ffffffffffff");  // another run's
  }

  // Builds a worker whose events land in `posted` and whose time is read from `now`, so a test
  // advances time by assigning to it. The callbacks capture the fixture, so the worker must not
  // outlive it.
  AudioWorker worker(AudioCommand wanted) {
    return AudioWorker(server, kRun, std::move(wanted), [this](UserEvent e) {
      posted.push_back(std::move(e));
      return true;
    }, [] {}, [this] { return now; });
  }
  std::string device_of(std::uint32_t stream) {
    for (const SoundStream& s : sound->state.streams)
      if (s.index == stream) return s.device;
    // A stream that is gone gives "?", which matches no device and makes the comparison fail with
    // a readable value.
    return "?";
  }
  std::vector<std::string> saved() {
    std::vector<std::string> out;
    for (const UserEvent& e : posted)
      if (auto* s = std::get_if<AudioDeviceSaved>(&e)) out.push_back(s->id);
    return out;
  }
  std::vector<AudioDevices> reports() {
    std::vector<AudioDevices> out;
    for (const UserEvent& e : posted)
      if (auto* d = std::get_if<AudioDevices>(&e)) out.push_back(*d);
    return out;
  }
  // Only vesk's stream of this run was ever touched.
  void expect_others_untouched() {
    // These are records of calls, not final states, so a stream moved away and then back would
    // still be caught.
    for (const auto& [stream, device] : sound->moves) EXPECT_EQ(stream, vesk_stream) << "moved " << stream;
    for (std::uint32_t s : sound->volume_calls) EXPECT_EQ(s, vesk_stream) << "volume of " << s;
    EXPECT_EQ(sound->mute.count(other), 0u);
    EXPECT_EQ(device_of(other), "speakers");
    EXPECT_EQ(device_of(older_vesk), "speakers");
  }

  // Declared before the server, which is built from it: members are initialized in the order of
  // declaration.
  std::shared_ptr<fake::FakeSound> sound = std::make_shared<fake::FakeSound>();
  fake::FakeSoundServer server{sound};
  std::vector<UserEvent> posted;
  AudioWorker::Clock::time_point now{};
  std::uint32_t vesk_stream = 0, other = 0, older_vesk = 0;
};

TEST_F(AudioWorkerTest, RoutesAndSetsVolumeOfVesksStreamsOnly) {
  auto w = worker({"headset", 30, true});
  EXPECT_TRUE(w.pass());
  EXPECT_EQ(device_of(vesk_stream), "headset");
  EXPECT_EQ(sound->volume[vesk_stream], 30u);
  EXPECT_TRUE(sound->mute[vesk_stream]);
  expect_others_untouched();
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].default_id, "speakers");
  EXPECT_TRUE(reports()[0].reachable);
  ASSERT_EQ(reports()[0].devices.size(), 2u);
  EXPECT_EQ(reports()[0].devices[1].name, "Casque");
  // The worker's own move to the headset must not be posted as a device the person chose.
  EXPECT_TRUE(saved().empty());
}

TEST_F(AudioWorkerTest, QuietPassesDoNothingAgain) {
  auto w = worker({"headset", 30, false});
  w.pass();
  // Counts are compared because repeating a move or a level would leave the same state and go
  // unnoticed.
  const auto moves = sound->moves.size(), volumes = sound->volume_calls.size();
  w.pass();
  w.pass();
  EXPECT_EQ(sound->moves.size(), moves);
  EXPECT_EQ(sound->volume_calls.size(), volumes);
  EXPECT_EQ(reports().size(), 1u);  // the devices did not change
}

TEST_F(AudioWorkerTest, VolumeIsAppliedAgainOnlyWhenTheSettingChanges) {
  // An empty device means following the system's default.
  auto w = worker({"", 100, false});
  w.pass();
  // Past the hold, a changed level is taken as the person's and kept; within it, the worker would
  // set it back.
  now += kVolumeHold;
  sound->volume[vesk_stream] = 55;  // the person's mixer, later on
  w.pass();
  EXPECT_EQ(sound->volume[vesk_stream], 55u);
  // Only the mute flag differs, yet the level goes from 55 back to 100 as well: a changed setting
  // is applied whole.
  w.command({"", 100, true});
  w.pass();
  EXPECT_EQ(sound->volume[vesk_stream], 100u);
  EXPECT_TRUE(sound->mute[vesk_stream]);
  // A new page starting to play gets the setting too.
  const auto late = sound->add_stream("speakers", kRun);
  w.pass();
  EXPECT_EQ(sound->volume[late], 100u);
  EXPECT_TRUE(sound->mute[late]);
}

// The engine sets a stream's level as its media element starts, which can
// land just after vesk's: the setting wins then, a few times, and only then.
TEST_F(AudioWorkerTest, TheEnginesOwnLevelJustAfterIsSetBackAFewTimes) {
  auto w = worker({"", 30, true});
  w.pass();
  for (int i = 0; i < kMaxVolumeRepeats; ++i) {
    // Half a hold after the previous pass, so the changed level still counts as the engine's and
    // is corrected.
    now += kVolumeHold / 2;
    sound->volume[vesk_stream] = 100;
    sound->mute[vesk_stream] = false;
    w.pass();
    ASSERT_EQ(sound->volume[vesk_stream], 30u) << "echo " << i;
    ASSERT_TRUE(sound->mute[vesk_stream]) << "echo " << i;
  }
  // The clock has not moved since the last correction, so it is the number of repeats, not the end
  // of the hold, that makes the worker give way here.
  sound->volume[vesk_stream] = 100;  // one more than the engine would make
  w.pass();
  EXPECT_EQ(sound->volume[vesk_stream], 100u);
  // A quiet stream is not set again.
  const auto calls = sound->volume_calls.size();
  w.pass();
  EXPECT_EQ(sound->volume_calls.size(), calls);
  expect_others_untouched();
}

TEST_F(AudioWorkerTest, FollowingTheSystemBringsStreamsToTheDefaultAndFollowsItsChanges) {
  auto w = worker({"headset", 100, false});
  w.pass();
  EXPECT_EQ(device_of(vesk_stream), "headset");
  w.command({"", 100, false});
  w.pass();
  EXPECT_EQ(device_of(vesk_stream), "speakers");
  // The person changes the desktop's default: the server moves the stream
  // with it, which is not a choice of a device for vesk.
  sound->state.default_id = "headset";
  // The fake's state is edited directly, and between the same two passes as the default. The
  // worker thus finds the stream on the new default, which explains the move without any choice by
  // the person.
  for (SoundStream& s : sound->state.streams)
    if (s.index == vesk_stream) s.device = "headset";
  w.pass();
  EXPECT_TRUE(saved().empty());
  EXPECT_EQ(w.wanted().device, "");
  expect_others_untouched();
}

TEST_F(AudioWorkerTest, ADeviceChosenInTheDesktopsMixerIsAdopted) {
  sound->plug("hdmi", "HDMI");
  auto w = worker({"headset", 100, false});
  // Added before the first pass, so both streams are on the headset when the person moves just one
  // of them.
  const auto second = sound->add_stream("speakers", kRun);
  w.pass();
  // The person moves one of vesk's streams in the mixer.
  for (SoundStream& s : sound->state.streams)
    if (s.index == vesk_stream) s.device = "hdmi";
  w.pass();
  EXPECT_EQ(saved(), std::vector<std::string>{"hdmi"});
  EXPECT_EQ(w.wanted().device, "hdmi");
  EXPECT_EQ(device_of(vesk_stream), "hdmi");  // not moved back
  EXPECT_EQ(device_of(second), "hdmi");       // the others follow
  // The second stream was moved by the worker itself; another pass must not take that for a new
  // choice and save again.
  w.pass();
  EXPECT_EQ(saved().size(), 1u);
}

TEST_F(AudioWorkerTest, AMoveAwayFromTheSystemDefaultIsAdoptedToo) {
  auto w = worker({"", 100, false});
  w.pass();
  // The default stays on the speakers here, so a stream found on the headset can only have been
  // moved on purpose.
  for (SoundStream& s : sound->state.streams)
    if (s.index == vesk_stream) s.device = "headset";
  w.pass();
  EXPECT_EQ(saved(), std::vector<std::string>{"headset"});
}

TEST_F(AudioWorkerTest, AChosenDeviceThatGoesAwayLeavesTheDefaultPlayingUntilItReturns) {
  auto w = worker({"headset", 100, false});
  w.pass();
  sound->unplug("headset");  // the server rescues the stream onto the default
  w.pass();
  EXPECT_EQ(device_of(vesk_stream), "speakers");
  EXPECT_TRUE(saved().empty());
  // The choice outlives the device. Had the worker adopted the speakers, plugging the headset back
  // in would not bring the stream back to it.
  EXPECT_EQ(w.wanted().device, "headset");
  EXPECT_EQ(reports().back().devices.size(), 1u);
  sound->plug("headset", "Casque");
  w.pass();
  EXPECT_EQ(device_of(vesk_stream), "headset");
  EXPECT_TRUE(saved().empty());
}

TEST_F(AudioWorkerTest, AServerThatBringsTheStreamBackItselfIsNotAChoice) {
  auto w = worker({"headset", 100, false});
  w.pass();
  sound->unplug("headset");
  w.pass();
  sound->plug("headset", "Casque");
  // Here the stream is already on the headset when the worker sees the device again, so there is
  // nothing left to move and nothing new to save.
  for (SoundStream& s : sound->state.streams)
    if (s.index == vesk_stream) s.device = "headset";
  w.pass();
  EXPECT_TRUE(saved().empty());
  EXPECT_EQ(w.wanted().device, "headset");
}

TEST_F(AudioWorkerTest, AnUnknownDeviceIsKeptAndTheDefaultPlays) {
  auto w = worker({"nowhere", 100, false});
  w.pass();
  EXPECT_EQ(device_of(vesk_stream), "speakers");
  // No move is even attempted towards a device the server does not list.
  EXPECT_TRUE(sound->moves.empty());
  EXPECT_EQ(w.wanted().device, "nowhere");
}

TEST_F(AudioWorkerTest, AFailedMoveIsRetriedThreeTimesThenLeftUntilTheNextChoice) {
  // More refusals than the worker makes attempts, so every move fails until this is set to 0.
  sound->refuse_moves = 100;
  auto w = worker({"headset", 100, false});
  // Six passes but only kMaxRouteTries attempts: refused moves are recorded too, so the count
  // shows where the worker gave up.
  for (int i = 0; i < 6; ++i) w.pass();
  EXPECT_EQ(sound->moves.size(), static_cast<std::size_t>(kMaxRouteTries));
  w.command({"headset", 50, false});  // same device: still given up
  w.pass();
  EXPECT_EQ(sound->moves.size(), static_cast<std::size_t>(kMaxRouteTries));
  sound->refuse_moves = 0;
  // Choosing another device in between makes the headset a fresh choice, which is tried again.
  w.command({"", 50, false});
  w.pass();
  w.command({"headset", 50, false});
  w.pass();
  EXPECT_EQ(device_of(vesk_stream), "headset");
}

TEST_F(AudioWorkerTest, AMoveTheServerDidNotCarryOutIsRetriedNotAdopted) {
  // The move is asked for but the stream stays on the speakers. The next pass must see its own
  // request still pending, not a person who chose the speakers.
  sound->ignore_moves = 1;
  auto w = worker({"headset", 100, false});
  w.pass();
  EXPECT_EQ(device_of(vesk_stream), "speakers");
  w.pass();
  EXPECT_EQ(device_of(vesk_stream), "headset");
  EXPECT_TRUE(saved().empty());
  EXPECT_EQ(w.wanted().device, "headset");
}

TEST_F(AudioWorkerTest, NoServerIsReportedOnceAndTheWorkerReconnects) {
  sound->up = false;
  auto w = worker({"headset", 40, false});
  EXPECT_FALSE(w.pass());
  // The second failure must not post a second report, as nothing changed for whoever shows the
  // devices.
  EXPECT_FALSE(w.pass());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_FALSE(reports()[0].reachable);
  EXPECT_TRUE(reports()[0].devices.empty());
  sound->up = true;
  // No new command is sent: the worker kept the wanted setting through the outage and applies it
  // once connected.
  EXPECT_TRUE(w.pass());
  EXPECT_TRUE(reports().back().reachable);
  EXPECT_EQ(device_of(vesk_stream), "headset");
  EXPECT_EQ(sound->volume[vesk_stream], 40u);
}

TEST_F(AudioWorkerTest, ARestartedServerGetsTheSettingsAgainOnItsNewStreams) {
  auto w = worker({"headset", 40, true});
  w.pass();
  sound->restart();
  for (SoundStream& s : sound->state.streams) s.device = "speakers";
  // Read after the restart because the streams have new indexes and vesk_stream no longer names
  // one. Vesk's stream was added first, so it is the first in the list.
  const std::uint32_t renamed = sound->state.streams[0].index;
  w.pass();  // the old connection fails
  w.pass();  // a new one
  EXPECT_EQ(device_of(renamed), "headset");
  EXPECT_EQ(sound->volume[renamed], 40u);
  EXPECT_TRUE(saved().empty());
}

TEST_F(AudioWorkerTest, TheEndReleasesTheRoutingOnlyWhenConnected) {
  auto w = worker({"headset", 100, false});
  w.pass();
  w.finish();
  // The second worker never connects, so its finish() must leave this count at 1.
  EXPECT_EQ(sound->releases, 1);
  sound->up = false;
  auto w2 = worker({"headset", 100, false});
  w2.pass();
  w2.finish();
  EXPECT_EQ(sound->releases, 1);
}

TEST_F(AudioWorkerTest, TheThreadAppliesCommandsAndChangesAndReleasesAtStop) {
  AudioChannel ch;
  std::mutex mu;
  std::vector<UserEvent> events;
  AudioTimings fast{std::chrono::milliseconds(2000), std::chrono::milliseconds(5), std::chrono::milliseconds(20),
                    std::chrono::milliseconds(1)};
  std::thread t([&] {
    run_audio_worker(server, ch, kRun, {"", 100, false}, [&](UserEvent e) {
      // Events arrive on the worker's thread, so they go to a list with a lock of its own instead
      // of the fixture's `posted`.
      std::lock_guard lock(mu);
      events.push_back(std::move(e));
      return true;
    }, fast);
  });
  // Polls up to 2000 times with 2 ms between, so it gives up after about four seconds. The lock
  // covers the predicate, which reads the fake's state, and is released before each sleep so the
  // worker can go on.
  auto until = [&](auto pred) {
    for (int i = 0; i < 2000; ++i) {
      {
        std::lock_guard lock(sound->mu);
        if (pred()) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  };
  ch.send(AudioCommand{"headset", 30, true});
  EXPECT_TRUE(until([&] { return device_of(vesk_stream) == "headset" && sound->volume[vesk_stream] == 30; }));
  // A new stream announced by the server is handled without waiting for
  // the idle pass.
  std::uint32_t late = 0;
  {
    // The stream is added and announced under the lock, since the worker's thread uses the same
    // state.
    std::lock_guard lock(sound->mu);
    late = sound->add_stream("speakers", kRun);
    sound->notify();
  }
  EXPECT_TRUE(until([&] { return device_of(late) == "headset"; }));
  // An empty command is the order to stop. The join then waits until the worker has ended, so the
  // release count can be read without the lock.
  ch.send(std::nullopt);
  t.join();
  EXPECT_EQ(sound->releases, 1);
  // Once the worker has stopped, the channel refuses further commands and tells the sender so.
  EXPECT_FALSE(ch.send(AudioCommand{}));
}

}  // namespace
}  // namespace vesk
