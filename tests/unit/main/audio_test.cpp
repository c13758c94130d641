/*
 * Drives the browser's audio feature on the fake platform, from page commands through settings and
 * the saved file to the streams of a fake sound server. The fixture's helpers read back the three
 * places a command shows up: the settings file, the scripts pushed to the panel, and the fake
 * server's state. The server is shared with a worker thread, so its fields are read under its
 * mutex, and what the worker posts reaches the browser state only when a Wake is delivered.
 * Options such as sound_available and bar_with_first_page must be set before start().
 */
#include <algorithm>
#include <fstream>
#include <thread>

#include "main/app/quit.h"
#include "main/audio/audio_feature.h"
#include "browser_fixture.h"

namespace vesk::testing {
namespace {

class Audio : public BrowserTest {
 protected:
  Json saved() {
    // A missing or empty file gives a null Json, since empty text does not parse; callers test
    // is_object() for that.
    std::ifstream f(data_dir_at(root).settings_file);
    std::string text((std::istreambuf_iterator<char>(f)), {});
    return text.empty() ? Json() : Json::parse(text);
  }
  fake::FakeView* panel() {
    for (auto& t : state->tabs.list)
      if (t.is_panel) return fake(t.view);
    return nullptr;
  }
  std::size_t pushes() {
    // The panel must already be open, as panel() returns null without a panel tab. The count only
    // grows, so a redraw shows as a higher number than before.
    auto* p = panel();
    return std::count_if(p->scripts.begin(), p->scripts.end(),
                         [](const std::string& s) { return s.starts_with("window.veskState"); });
  }
  // Whether the audio feature holds the exit back.
  bool audio_busy() { return audio_feature().busy(*state); }
  // Waits, delivering what the worker posts, until the fake server shows it.
  template <class Pred>
  bool until(Pred pred) {
    // At least five seconds of sleeping in all before giving up. The Wake is delivered before the
    // mutex is taken, and the predicate runs with it held, so a predicate must not lock it again.
    for (int i = 0; i < 1000; ++i) {
      platform.fake_loop.deliver(LoopEvent::Wake);
      {
        std::lock_guard lock(platform.sound->mu);
        if (pred()) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

TEST_F(Audio, CommandsAreReadLenientlyClampedAndSavedUnlessADragIsUnderWay) {
  start();
  shell(R"({"cmd":"panel","open":true,"page":"menu"})");
  struct Case {
    const char* body;
    std::uint32_t volume;
    std::string device;
    bool mute;
    bool saved;   // the settings file holds it
    bool pushed;  // the panel was redrawn
  };
  // The rows run in order on one browser, so each expects what earlier rows left: volume 25 stays
  // through the mute and device rows, and the refused "a\nb" leaves vesk_deux in place. 42.5
  // rounds to 43, 1e300 clamps to 100, and a volume that is not a number counts as 100.
  const Case cases[] = {
      {R"({"cmd":"audio.vol","v":150})", 100, "", false, true, true},
      {R"({"cmd":"audio.vol","v":-5})", 0, "", false, true, true},
      {R"({"cmd":"audio.vol","v":42.5})", 43, "", false, true, true},
      {R"({"cmd":"audio.vol","v":"30"})", 100, "", false, true, true},
      {R"({"cmd":"audio.vol","v":1e300})", 100, "", false, true, true},
      {R"({"cmd":"audio.vol","v":20,"commit":false})", 20, "", false, false, false},
      {R"({"cmd":"audio.vol","v":25,"commit":true})", 25, "", false, true, true},
      {R"({"cmd":"audio.mute","on":true})", 25, "", true, true, true},
      {R"({"cmd":"audio.mute","on":"yes"})", 25, "", false, true, true},
      {R"({"cmd":"audio.dev","id":"vesk_deux"})", 25, "vesk_deux", false, true, true},
      {R"({"cmd":"audio.dev","id":"a\nb"})", 25, "vesk_deux", false, true, false},
      {R"({"cmd":"audio.dev","id":7})", 25, "", false, true, true},
      {R"({"cmd":"audio.dev"})", 25, "", false, true, true},
      {R"({"cmd":"audio.other","id":"x"})", 25, "", false, true, false},
  };
  for (const Case& c : cases) {
    const auto before = pushes();
    shell(c.body);
    const Settings& set = state->settings;
    EXPECT_EQ(set.audio_volume, c.volume) << c.body;
    EXPECT_EQ(set.audio_device, c.device) << c.body;
    EXPECT_EQ(set.audio_mute, c.mute) << c.body;
    Json file = saved();
    if (c.saved) {
      EXPECT_EQ(file["audio_volume"], c.volume) << c.body;
      EXPECT_EQ(file["audio_device"], c.device) << c.body;
    } else if (file.is_object()) {
      // For the uncommitted 20 the file still holds the 100 saved by the row before.
      EXPECT_NE(file["audio_volume"], c.volume) << c.body;
    }
    EXPECT_EQ(pushes() > before, c.pushed) << c.body;
  }
  // A megabyte of id names no device: nothing changes.
  shell(Json{{"cmd", "audio.dev"}, {"id", std::string(1 << 20, 'a')}}.dump());
  EXPECT_EQ(state->settings.audio_device, "");
}

TEST_F(Audio, ThePanelShowsTheReportedDevicesWithTheDefaultAndTheServerState) {
  start();
  shell(R"({"cmd":"panel","open":true,"page":"menu"})");
  Json a = last_state(panel())["audio"];
  EXPECT_EQ(a["server"], false);  // no sound server on this system
  post(AudioDevices{{{"Speakers", "Haut-parleurs"}, {"hdmi", ""}}, "speakers", true});
  a = last_state(panel())["audio"];
  EXPECT_EQ(a["server"], true);
  // The default was reported as "speakers" and the device as "Speakers": the match ignores case.
  EXPECT_EQ(a["devices"], Json::parse(R"([{"id":"Speakers","name":"Haut-parleurs","default":true},
                                          {"id":"hdmi","name":"","default":false}])"));
  // The person chose a device for vesk in the desktop's mixer.
  post(AudioDeviceSaved{"hdmi"});
  EXPECT_EQ(last_state(panel())["audio"]["dev"], "hdmi");
  EXPECT_EQ(saved()["audio_device"], "hdmi");
}

TEST_F(Audio, TheWorkerCarriesOutTheSettingsOnVesksStreamsAndReleasesAtQuit) {
  platform.sound_available = true;
  {
    std::lock_guard lock(platform.sound->mu);
    platform.sound->plug("un", "Un");
    platform.sound->plug("deux", "Deux");
    platform.sound->state.default_id = "un";
  }
  start();
  std::uint32_t mine = 0, other = 0;
  {
    std::lock_guard lock(platform.sound->mu);
    ASSERT_TRUE(platform.sound->label);  // given before the web processes start
    EXPECT_EQ(platform.sound->label->app_name, "vesk");
    EXPECT_EQ(platform.sound->label->run_id.size(), 12u);
    // The run id from the label is what marks a stream as vesk's; the second stream has none and
    // must be left alone.
    mine = platform.sound->add_stream("un", platform.sound->label->run_id);
    other = platform.sound->add_stream("un", "");
    platform.sound->notify();
  }
  shell(R"({"cmd":"audio.vol","v":30})");
  shell(R"({"cmd":"audio.dev","id":"deux"})");
  auto& snd = *platform.sound;
  // streams[0] is the one added first, so it is the stream behind mine.
  EXPECT_TRUE(until([&] { return snd.state.streams[0].device == "deux" && snd.volume[mine] == 30; }));
  EXPECT_TRUE(until([&] { return state->audio.devices.size() == 2; }));
  {
    std::lock_guard lock(snd.mu);
    EXPECT_EQ(snd.state.streams[1].device, "un");
    // count() is used because operator[] would insert an entry; none means no volume was ever set
    // on that stream.
    EXPECT_EQ(snd.volume.count(other), 0u);
  }
  request_quit(*state, false);
  EXPECT_TRUE(until([&] { return snd.releases == 1; }));
  EXPECT_TRUE(until([&] { return state->audio.ended->load(); }));
}

// The streams are labelled before any web process starts; the worker
// connects only once the first page is in.
TEST_F(Audio, TheWorkerConnectsOnlyOnceTheFirstPageIsIn) {
  platform.sound_available = true;
  bar_with_first_page = false;
  start();
  auto& snd = *platform.sound;
  // Takes the mutex itself, so it cannot be called from a predicate given to until().
  auto connects = [&] {
    std::lock_guard lock(snd.mu);
    return snd.connects;
  };
  {
    std::lock_guard lock(snd.mu);
    EXPECT_TRUE(snd.label);
  }
  // Leaves a worker started too early the time to connect, so that the zero below means something.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_EQ(connects(), 0);
  EXPECT_FALSE(audio_busy());

  first_page_loaded();
  EXPECT_TRUE(until([&] { return snd.connects == 1; }));
  request_quit(*state, false);
  EXPECT_TRUE(until([&] { return state->audio.ended->load(); }));
}

// A browser closed before that does not wait for a worker that never ran.

TEST_F(Audio, ABrowserClosedBeforeItsFirstPageDoesNotWaitForTheSound) {
  platform.sound_available = true;
  bar_with_first_page = false;
  start();
  request_quit(*state, false);
  // Checked straight after the quit request, with no Wake delivered: nothing may hold the exit
  // even for a moment.
  EXPECT_FALSE(audio_busy());
  std::lock_guard lock(platform.sound->mu);
  EXPECT_EQ(platform.sound->connects, 0);
}

}  // namespace
}  // namespace vesk::testing
