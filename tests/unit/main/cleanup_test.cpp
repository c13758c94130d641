// The clean-up in the whole browser on the fake backend: what each pass
// asks the engine to remove and what leaves the record, the automatic
// schedule, the keep command and the chip's state, the wait at quit, and
// the anti-stream switch that shows the state that holds.
#include <chrono>
#include <fstream>
#include <thread>

#include "browser_fixture.h"
#include "cleanup/cleanup_file.h"
#include "main/app/quit.h"
#include "main/state/snapshots.h"
#include "util/files.h"

namespace vesk {
namespace {

using testing::BrowserTest;
using Names = std::vector<std::string>;
using Set = std::set<std::string>;

class Cleanup : public BrowserTest {
 protected:
  // Starts with the given record, kept sites and engine data; the engine
  // answers only when the test says so.
  void start_with(const std::string& record, const std::string& kept, Set held,
                  std::optional<std::string> url = std::nullopt, bool autoclean = true) {
    if (!record.empty()) std::ofstream(root / "a-nettoyer.json") << record;
    std::ofstream(root / "reglages.json")
        << R"({"kept": )" << kept << R"(, "autoclean": )" << (autoclean ? "true" : "false") << "}";
    platform.on_web_context = [held](fake::FakeWebContext& c) {
      c.hold_site_data = true;
      c.site_data = held;
    };
    start(url);
  }
  fake::FakeWebContext& web() { return *platform.web; }
  // Lets the engine answer every question, and the planning worker finish,
  // until no pass runs.
  void answer_all() {
    for (int i = 0; i < 20 && (state->cleanup.queue.running || !web().site_asks.empty()); ++i) step();
  }
  // One turn: the engine answers what it was asked, the worker ends, the
  // loop takes what they posted.
  void step() {
    web().answer_site_data();
    for (int i = 0; i < 1000 && state->workers.running() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    platform.fake_loop.deliver(LoopEvent::Wake);
  }
  Set record_file() { return read_cleanup_file(root / "a-nettoyer.json").origins; }
  std::string last_toast() {
    for (auto it = bar()->scripts.rbegin(); it != bar()->scripts.rend(); ++it)
      if (it->starts_with("window.veskToast")) return *it;
    return "";
  }
  Json panel() { return Json::parse(panel_snapshot(*state).dump()); }
  void show(TabId tab, const std::string& url) { post(PageCommitted{tab, url}); }
};


TEST_F(Cleanup, TheStartPassClearsEverySiteButTheKeptOnes) {
  start_with(R"(["http://b.example:8080","https://a.example","https://kept.example","https://www.kept.example"])",
             R"(["kept.example"])", {"a.example", ".c.example", "kept.example"});
  EXPECT_EQ(web().listings, 1);
  answer_all();
  ASSERT_EQ(web().removals.size(), 1u);
  EXPECT_EQ(Set(web().removals[0].begin(), web().removals[0].end()), (Set{"a.example", ".c.example"}));
  EXPECT_EQ(web().site_data, Set{"kept.example"});
  // b.example held nothing: it is clean, and leaves the record too.
  EXPECT_EQ(record_file(), (Set{"https://kept.example", "https://www.kept.example"}));
  EXPECT_TRUE(panel()["lastClean"].is_null()) << "the start-up pass is not one the person asked for";
}

TEST_F(Cleanup, OriginsStayRecordedUntilTheEngineConfirmsTheirDataIsGone) {
  struct Case {
    const char* name;
    bool listing_fails, removal_fails;
    Set left;
  } cases[] = {
      {"the engine cannot list", true, false, {"https://a.example", "https://b.example"}},
      {"the removal fails", false, true, {"https://a.example"}},  // b held nothing: clean
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_with(R"(["https://a.example","https://b.example"])", "[]", {"a.example"});
    web().fail_listing = c.listing_fails;
    web().fail_removal = c.removal_fails;
    answer_all();
    EXPECT_EQ(state->cleanup.record.origins, c.left);
    EXPECT_EQ(record_file(), c.left);
    // The next pass tries again, and this time the engine does it.
    web().fail_listing = web().fail_removal = false;
    shell(R"({"cmd":"cleannow"})");
    answer_all();
    EXPECT_TRUE(record_file().empty());
    EXPECT_TRUE(web().site_data.empty());
    state.reset();
    std::filesystem::remove(root / "a-nettoyer.json");
  }
}

TEST_F(Cleanup, PassesAskedForWhileOneRunsWaitAsOne) {
  start_with("[]", "[]", {"a.example"});
  shell(R"({"cmd":"cleannow"})");
  shell(R"({"cmd":"cleannow"})");
  EXPECT_EQ(web().listings, 1) << "never two passes at once";
  answer_all();
  EXPECT_EQ(web().listings, 2) << "the two clean-nows ran as one pass, after the start's";
  EXPECT_NE(last_toast().find("M\xC3\xA9nage fait : 0 site\""), std::string::npos) << last_toast();
}

TEST_F(Cleanup, CleanNowSparesSitesOpenInNormalTabsOnly) {
  start_with("[]", "[]", {}, "https://www.open.example/");
  answer_all();
  shell(R"({"cmd":"key","a":"ghosttab"})");
  show(state->tabs.active_tab, "https://ghost.example/");
  web().site_data = {"open.example", "ghost.example", "gone.example"};
  shell(R"({"cmd":"cleannow"})");
  answer_all();
  ASSERT_FALSE(web().removals.empty());
  EXPECT_EQ(Set(web().removals.back().begin(), web().removals.back().end()),
            (Set{"ghost.example", "gone.example"}));
  EXPECT_NE(last_toast().find("M\xC3\xA9nage fait : 2 sites"), std::string::npos) << last_toast();
  EXPECT_EQ(panel()["lastClean"], (Json{{"count", 2}, {"secs", 0}}));
  platform.fake_loop.advance(Millis(61000));
  EXPECT_EQ(panel()["lastClean"]["secs"], 61);
}

TEST_F(Cleanup, AddressesOfNormalTabsAreRecordedAndWrittenSoonAfter) {
  start_with("", "[]", {}, "https://a.example:8443/x?q=1");
  answer_all();
  shell(R"({"cmd":"key","a":"newtab"})");
  show(state->tabs.active_tab, "https://B.example:443/");
  shell(R"({"cmd":"key","a":"ghosttab"})");
  show(state->tabs.active_tab, "https://ghost.example/");
  const Set want = {"https://a.example:8443", "https://b.example"};
  EXPECT_EQ(state->cleanup.record.origins, want);
  EXPECT_FALSE(record_file().contains("https://b.example")) << "not yet written";
  platform.fake_loop.advance(Millis(2000));
  EXPECT_EQ(record_file(), want);
}

TEST_F(Cleanup, AnOriginShownAgainDuringAPassStaysRecorded) {
  start_with(R"(["https://a.example"])", "[]", {"a.example"});
  step();  // the listing
  step();  // the plan takes a.example and asks for the removal
  ASSERT_EQ(web().removals.size(), 1u);
  shell(R"({"cmd":"key","a":"newtab"})");
  show(state->tabs.active_tab, "https://a.example/again");
  answer_all();
  EXPECT_EQ(state->cleanup.record.origins, Set{"https://a.example"}) << "its new data is for the next pass";
}

TEST_F(Cleanup, TheAutomaticPassComesAFewSecondsAfterLeavingASite) {
  struct Case {
    const char* name;
    std::function<void()> act;
    int delay_s;
  } cases[] = {
      {"a tab moves to another site", [this] { show(state->tabs.active_tab, "https://b.example/"); }, 20},
      {"a tab closes",
       [this] { shell(R"({"cmd":"close","id":)" + std::to_string(state->tabs.active_tab) + "}"); }, 8},
      {"a site is no longer kept", [this] { shell(R"({"cmd":"keep","site":"a.example","on":false})"); }, 5},
  };
  for (const Case& c : cases)
    for (bool autoclean : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (autoclean ? "" : ", automatic clean-up off"));
      start_with("[]", R"(["a.example"])", {}, "https://a.example/", autoclean);
      show(state->tabs.active_tab, "https://a.example/");
      show(state->tabs.active_tab, "https://a.example/other");  // the same site: nothing
      answer_all();
      const int before = web().listings;
      c.act();
      platform.fake_loop.advance(std::chrono::seconds(c.delay_s) - Millis(1));
      EXPECT_EQ(web().listings, before);
      platform.fake_loop.advance(Millis(1));
      EXPECT_EQ(web().listings, before + (autoclean ? 1 : 0));
      state.reset();
    }
}

TEST_F(Cleanup, TheChipKeepsAndReleasesTheSiteShown) {
  start_with("[]", "[]", {}, "https://news.example.org/a");
  answer_all();
  shell(R"({"cmd":"keep"})");
  EXPECT_EQ(state->settings.kept, Set{"example.org"});
  EXPECT_NE(read_file(root / "reglages.json").value_or("").find("example.org"), std::string::npos);
  EXPECT_NE(last_toast().find("Tu restes connect\xC3\xA9 sur example.org"), std::string::npos);
  EXPECT_EQ(last_state(bar())["kept"], true);
  EXPECT_EQ(panel()["siteKept"], true);

  shell(R"({"cmd":"keep"})");
  EXPECT_TRUE(state->settings.kept.empty());
  EXPECT_NE(last_toast().find("example.org sera effac\xC3\xA9"), std::string::npos);
  EXPECT_EQ(last_state(bar())["kept"], false);
}

TEST_F(Cleanup, KeepRefusesWhatIsNoSiteAndSavesNothing) {
  start_with("[]", R"(["a.example"])", {}, "https://a.example/");
  answer_all();
  const std::string file = read_file(root / "reglages.json").value_or("");
  for (const std::string& site : std::vector<std::string>{"", "192.168.1.10", "[::1]", "localhost", "co.uk",
                                                          std::string(1 << 20, 'a')}) {
    SCOPED_TRACE(site.substr(0, 20));
    shell(Json{{"cmd", "keep"}, {"site", site}, {"on", true}}.dump());
    EXPECT_NE(last_toast().find("Site pas valide (ex : wikipedia.org)."), std::string::npos);
    EXPECT_EQ(state->settings.kept, Set{"a.example"});
    EXPECT_EQ(read_file(root / "reglages.json").value_or(""), file);
  }
}

TEST_F(Cleanup, ErasingASiteClearsItEvenWhenKeptAndReloadsItsPage) {
  start_with("[]", R"(["kept.example"])", {"kept.example", "other.example"}, "https://www.kept.example/");
  answer_all();
  EXPECT_EQ(web().site_data, Set{"kept.example"});
  shell(R"({"cmd":"erasesite"})");
  answer_all();
  EXPECT_TRUE(web().site_data.empty());
  EXPECT_NE(last_toast().find("kept.example effac\xC3\xA9"), std::string::npos);
  EXPECT_EQ(view_of_tab(0)->actions.back(), "reload");
  EXPECT_EQ(state->settings.kept, Set{"kept.example"}) << "erasing is not un-keeping";
}

// Quit: the pass clears what the tabs had, and the exit waits for it.
TEST_F(Cleanup, QuitWaitsForItsPass) {
  start_with("[]", "[]", {"a.example"});
  answer_all();
  web().site_data = {"b.example"};
  request_quit(*state, false);
  platform.fake_loop.advance(kQuitDelay);
  EXPECT_FALSE(platform.fake_loop.exit_code) << "the quit pass still runs";
  answer_all();
  platform.fake_loop.advance(Millis(1));
  EXPECT_EQ(platform.fake_loop.exit_code, 0);
  EXPECT_TRUE(web().site_data.empty());
}

TEST_F(Cleanup, QuitDoesNotWaitForeverForAnEngineThatNeverAnswers) {
  start_with("[]", "[]", {"a.example"});
  answer_all();
  request_quit(*state, false);
  platform.fake_loop.advance(kQuitLimit - Millis(1));
  EXPECT_FALSE(platform.fake_loop.exit_code);
  platform.fake_loop.advance(Millis(1));
  EXPECT_EQ(platform.fake_loop.exit_code, 0);
}

TEST_F(Cleanup, AnUnreadableRecordStartsNormallyAndCleansWhatIsValid) {
  for (const std::string& text : std::vector<std::string>{
           "", "[\"https://a.exa", "{}", R"(["https://a.example", 5, "javascript:x", "https://b.example/path"])"}) {
    SCOPED_TRACE(text);
    start_with(text.empty() ? " " : text, "[]", {"a.example"});
    answer_all();
    EXPECT_TRUE(web().site_data.empty());
    EXPECT_TRUE(record_file().empty());
    state.reset();
    for (auto& e : std::filesystem::directory_iterator(root))
      if (e.path().filename().string().starts_with("a-nettoyer")) std::filesystem::remove(e.path());
  }
}

TEST_F(Cleanup, AntiStreamShowsTheStateThatHoldsAndKeepsTheStoredWish) {
  std::ofstream(root / "reglages.json") << R"({"anti_stream": true})";
  start();
  EXPECT_EQ(panel()["stream"], false) << "this system cannot hide the window";
  EXPECT_EQ(panel()["streamCan"], false);
  shell(R"({"cmd":"stream","on":true})");
  EXPECT_NE(last_toast().find("Anti-stream impossible sur ce syst\xC3\xA8me"), std::string::npos);
  EXPECT_EQ(panel()["stream"], false);
  EXPECT_TRUE(state->settings.anti_stream) << "a settings file from a system that can keeps its choice";
  shell(R"({"cmd":"stream","on":false})");
  EXPECT_NE(last_toast().find("Anti-stream coup\xC3\xA9"), std::string::npos);
  EXPECT_FALSE(state->settings.anti_stream);
}

}  // namespace
}  // namespace vesk
