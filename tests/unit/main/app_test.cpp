/*
 * Runs the whole browser on a fake platform whose window, web engine, loop and system record what
 * they are asked to do. A test calls start(), then delivers loop events, posts messages or moves
 * the clock by hand, and reads the outcome from `state` and from the fakes. Time limits are thus
 * checked to the millisecond without waiting. View handlers can also be called directly; what they
 * post then stays in the proxy until the test takes it. The tests of instance messages and of a
 * failed start need no running browser and do without the fixture.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "main/app/loop.h"
#include "browser_fixture.h"
#include "main/app/shell_feature.h"
#include "main/app/quit.h"
#include "main/pages/internal_pages.h"
#include "main/server/serve.h"
#include "main/startup/instance_message.h"
#include "main/startup/run_browser.h"
#include "platform/fake/fake_platform.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using fake::FakeView;

class Browser : public testing::BrowserTest {
 protected:
  // A static_cast checks nothing, so this is right only for views made by the fake platform.
  FakeView* view_of(const std::unique_ptr<View>& v) { return static_cast<FakeView*>(v.get()); }
  // The first tab in the list, not the active one. at(0) throws once the list is empty, as it is
  // after a close request.
  FakeView* content() { return view_of(state->tabs.list.at(0).view); }
};

TEST_F(Browser, StartsWithTheWindowBarAndFirstTab) {
  start("https://example.org/");
  const WindowSpec& w = platform.window->options;
  EXPECT_EQ(w.title, "vesk");
  EXPECT_EQ(w.size, (Size{1280, 820}));
  EXPECT_EQ(w.min_size, (Size{640, 420}));
  EXPECT_TRUE(w.dark);
  EXPECT_EQ(w.frame, (Rgb{0, 0, 0}));
  EXPECT_EQ(w.caption_text, (Rgb{0xe7, 0xe7, 0xe7}));

  FakeView* bar = view_of(state->bar.view);
  EXPECT_EQ(bar->options.kind, ViewKind::Shell);
  EXPECT_NE(bar->html.find("data-mode=\"bar\""), std::string::npos);
  EXPECT_EQ(bar->base_url, "http://vesk.localhost/");
  // The numbers of the layout: the bar takes the full width and 78 from the top of a window of
  // 1280 by 820.
  EXPECT_EQ(bar->rect, (Rect{0, 0, 1280, 78}));
  // The games column at the left, under the bar.
  EXPECT_TRUE(state->settings.games_side);
  ASSERT_TRUE(state->side);
  FakeView* side = view_of(state->side->view);
  EXPECT_NE(side->html.find("data-mode=\"side\""), std::string::npos);
  // The column starts where the bar ends, which leaves it 820 - 78 = 742 in height.
  EXPECT_EQ(side->rect, (Rect{0, 78, 52, 742}));

  ASSERT_EQ(state->tabs.list.size(), 1u);
  EXPECT_EQ(content()->loads, std::vector<std::string>{"https://example.org/"});
  EXPECT_TRUE(content()->visible);
  // What the bar and the column leave: 1280 - 52 = 1228 in width and 820 - 78 = 742 in height.
  EXPECT_EQ(content()->rect, (Rect{52, 78, 1228, 742}));
  EXPECT_EQ(content()->options.background, (Rgb{0, 0, 0}));
}

// The page's own process starts and loads first: the bar and the games
// column (one process of their own) come once it has loaded, or at the
// latest kBarAtLatest after start-up; the page keeps its place meanwhile.
class FirstPage : public Browser, public ::testing::WithParamInterface<bool> {};

TEST_P(FirstPage, TheBarAndColumnComeOnceItHasLoadedOrAtTheLatest) {
  const bool loads = GetParam();
  // Cleared before start(), so that the bar and column are still missing when it returns. The
  // other tests leave it alone and find both straight away.
  bar_with_first_page = false;
  start("https://example.org/");
  EXPECT_FALSE(state->bar.view);
  EXPECT_FALSE(state->side);
  ASSERT_EQ(platform.web->views.size(), 1u);  // the page's view only
  EXPECT_TRUE(platform.web->extension_host.held);  // and no extension's background
  EXPECT_EQ(content()->rect, (Rect{52, 78, 1228, 742}));
  if (loads) {
    first_page_loaded();
  } else {
    // The timer is delivered by hand one millisecond before the limit and again on it. The first
    // delivery matters: without it the bar could be missing just because no timer pass had run.
    platform.fake_loop.advance(kBarAtLatest - Millis{1});
    platform.fake_loop.deliver(LoopEvent::Timer);
    EXPECT_FALSE(state->bar.view);
    EXPECT_TRUE(platform.web->extension_host.held);
    platform.fake_loop.advance(Millis{1});
    platform.fake_loop.deliver(LoopEvent::Timer);
  }
  // Both runs must end in the same state: the hold on extension backgrounds is lifted whether the
  // page loaded or the time ran out.
  EXPECT_FALSE(platform.web->extension_host.held);
  ASSERT_TRUE(state->bar.view);
  ASSERT_TRUE(state->side);
  EXPECT_EQ(content()->rect, (Rect{52, 78, 1228, 742}));
  // Made once: a later load makes no second bar.
  std::size_t made = platform.web->views.size();
  first_page_loaded();
  EXPECT_EQ(platform.web->views.size(), made);
}

// The generated names replace the parameter's index in the test output.
INSTANTIATE_TEST_SUITE_P(Browser, FirstPage, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Loads" : "TakesItsTime"; });

TEST_F(Browser, StartUpFinishesInterruptedExtensionWork) {
  // Extension ids are 32 letters long, so the folders have the names a real extension would give
  // them.
  const std::string id(32, 'a');
  fs::create_directories(root / "extensions" / (id + ".tmp"));
  fs::create_directories(root / "extensions" / (id + ".del"));
  // Left empty on purpose: a manifest.json found here after start-up can only have come from the
  // ".upd" folder.
  fs::create_directories(root / "extensions" / id);
  fs::create_directories(root / "extensions" / (id + ".upd"));
  // The staged update has its manifest, and it replaces the installed folder. The ".tmp" and
  // ".del" folders are simply removed.
  std::ofstream(root / "extensions" / (id + ".upd") / "manifest.json") << R"({"name":"n","version":"2"})";
  start();
  EXPECT_FALSE(fs::exists(root / "extensions" / (id + ".tmp")));
  EXPECT_FALSE(fs::exists(root / "extensions" / (id + ".del")));
  EXPECT_FALSE(fs::exists(root / "extensions" / (id + ".upd")));
  EXPECT_TRUE(fs::exists(root / "extensions" / id / "manifest.json"));  // the update took its place
}

TEST_F(Browser, OpensTheStartPageWithoutAnAddress) {
  start();
  EXPECT_EQ(content()->loads, std::vector<std::string>{"http://vesk.localhost/start"});
  // The recorded load gives only the address, so the page behind it is asked for directly, to
  // check what the program would send.
  auto page = platform.web->serve({"http://vesk.localhost/start", "/start", {}});
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("veskLook({\"theme\":\"noir\""), std::string::npos);
  EXPECT_EQ(page.body.find("{{"), std::string::npos);  // every placeholder filled
  EXPECT_EQ(page.body.find("__I18N__"), std::string::npos);
  auto panel = platform.web->serve({"http://vesk.localhost/reglages", "/reglages", {}});
  EXPECT_NE(panel.body.find("data-mode=\"panel\""), std::string::npos);
}

TEST_F(Browser, ViewHandlersOnlyPostEvents) {
  start();
  FakeView* bar = view_of(state->bar.view);
  // The handler's answer says whether the navigation may go on. The bar accepts the program's own
  // host and about:blank, and turns other sites away.
  EXPECT_FALSE(bar->options.handlers.on_navigation("https://example.org/"));
  EXPECT_TRUE(bar->options.handlers.on_navigation("http://vesk.localhost/x"));
  EXPECT_TRUE(bar->options.handlers.on_navigation("about:blank"));

  FakeView* tab = content();
  // The link counts as a file despite its capital letters and the query after the name.
  EXPECT_FALSE(tab->options.handlers.on_navigation("https://dl.example.org/Setup.EXE?x=1"));
  // The permission is used up by the navigation it lets through: the second call passes and the
  // third, for the same address, is stopped again.
  state->tabs.allow_once.insert("https://dl.example.org/Setup.EXE?x=1");
  EXPECT_TRUE(tab->options.handlers.on_navigation("https://dl.example.org/Setup.EXE?x=1"));
  EXPECT_FALSE(tab->options.handlers.on_navigation("https://dl.example.org/Setup.EXE?x=1"));
  tab->options.handlers.on_title("Exemple");
  auto events = state->proxy->take_all();
  // The tab's three navigations and its title make four. The bar's calls post nothing, not even
  // the one that was refused.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<FileLinkIntercepted>(events[0]));
  EXPECT_TRUE(std::holds_alternative<NavigationStarting>(events[1]));
  EXPECT_TRUE(std::holds_alternative<FileLinkIntercepted>(events[2]));
  EXPECT_EQ(std::get<TitleChanged>(events[3]).title, "Exemple");
}

TEST_F(Browser, ResizeLaysOutEveryView) {
  start();
  // The event carries no size, so the window has to have its new one before the event is
  // delivered. The page then gets 640 - 52 = 588 by 420 - 78 = 342.
  platform.window->size = {640, 420};
  platform.fake_loop.deliver(LoopEvent::Resized);
  EXPECT_EQ(view_of(state->bar.view)->rect, (Rect{0, 0, 640, 78}));
  EXPECT_EQ(view_of(state->side->view)->rect, (Rect{0, 78, 52, 342}));
  EXPECT_EQ(content()->rect, (Rect{52, 78, 588, 342}));
}

TEST_F(Browser, MinimisingLowersEveryTabsMemoryTarget) {
  start();
  // MinimisedChanged does not say which way the window went: the same event is delivered both
  // times, and the flag set beforehand decides.
  platform.window->is_minimised = true;
  platform.fake_loop.deliver(LoopEvent::MinimisedChanged);
  EXPECT_TRUE(content()->memory_low);
  platform.window->is_minimised = false;
  platform.fake_loop.deliver(LoopEvent::MinimisedChanged);
  EXPECT_FALSE(content()->memory_low);
}

TEST_F(Browser, ClosingHidesAtOnceAndExitsAfterTheDeadline) {
  start();
  platform.fake_loop.deliver(LoopEvent::CloseRequested);
  EXPECT_FALSE(platform.window->visible);
  EXPECT_TRUE(state->tabs.list.empty());
  // The tabs are gone by now, so the bar's view is the one asked to clear the cache. The count
  // stays at 1 when the second close request arrives.
  EXPECT_EQ(view_of(state->bar.view)->cache_clears, 1);
  platform.fake_loop.deliver(LoopEvent::CloseRequested);  // a second close does nothing
  EXPECT_EQ(view_of(state->bar.view)->cache_clears, 1);

  // The deadline is 900 ms after the close: at 899 there is still no exit code, and one more
  // millisecond sets it.
  platform.fake_loop.advance(Millis(899));
  EXPECT_FALSE(platform.fake_loop.exit_code);
  platform.fake_loop.advance(Millis(1));
  EXPECT_EQ(platform.fake_loop.exit_code, 0);
  // An ordinary close starts no new process, unlike the restart further down.
  EXPECT_TRUE(platform.fake_system.spawned.empty());
  EXPECT_FALSE(state->proxy->post(SecondInstance{""}));  // the loop has ended
}

TEST_F(Browser, SaysWhereTheDataGoesWhenThePortableFolderCannotBeWritten) {
  DataDir dir = data_dir_at(root);
  // Only the field is set; the data folder itself stays root, which can be written, and that is
  // the path the message has to name.
  dir.unwritable_portable = "/media/usb/vesk/Vesk-data";
  start(std::nullopt, dir);
  post(ShellMessage{R"({"cmd":"ready"})"});  // told once the bar can show it
  // The literal is cut after some of the accents because a hex escape swallows every hex digit
  // that follows: "\xA9" directly before "crit" would take the "c" as part of the number.
  const std::string want = "veskToast(\"Vesk-data ne peut pas \xC3\xAAtre \xC3\xA9" "crit : tes donn\xC3\xA9" "es sont gard\xC3\xA9" "es dans " +
                           root.string() + "\")";
  // A reference to the view's own list, so the second count below also sees scripts added after
  // the first. Only the end of a script is compared, leaving free what comes before the call.
  const auto& scripts = view_of(state->bar.view)->scripts;
  EXPECT_EQ(std::count_if(scripts.begin(), scripts.end(), [&](const std::string& s) { return s.ends_with(want); }), 1);
  post(ShellMessage{R"({"cmd":"ready"})"});  // and only once
  EXPECT_EQ(std::count_if(scripts.begin(), scripts.end(), [&](const std::string& s) { return s.ends_with(want); }), 1);
}

TEST_F(Browser, NoSpareTabIsMadeWhileQuitting) {
  start();
  platform.fake_loop.advance(Millis(2000));
  // Checked before quitting, so that the same result afterwards cannot come from a spare that was
  // made and then dropped.
  ASSERT_FALSE(state->tabs.spare_tab);
  request_quit(*state, false);
  // 800 ms is still short of the 900 ms deadline: the loop is running, and the spare is missing
  // because of the quit, not because everything has stopped.
  platform.fake_loop.advance(Millis(800));  // the spare's time comes before the exit
  EXPECT_FALSE(state->tabs.spare_tab);
  EXPECT_EQ(platform.web->views.size(), 2u);  // the bar's and the side's, and nothing drawn since
}

TEST_F(Browser, RestartStartsTheProgramAgain) {
  start();
  // The second argument asks for a restart; the other quit test passes false.
  request_quit(*state, true);
  platform.fake_loop.deliver(LoopEvent::Timer);
  // Takes the clock past the 900 ms deadline, where the new process must have been started,
  // exactly once.
  platform.fake_loop.advance(Millis(950));
  ASSERT_EQ(platform.fake_system.spawned.size(), 1u);
  EXPECT_EQ(platform.fake_system.spawned[0].first, "/opt/vesk/vesk");
  // The list is compared whole, so no address is handed to the new process.
  EXPECT_EQ(platform.fake_system.spawned[0].second, std::vector<std::string>{"--restart"});
}

TEST_F(Browser, ASecondInstanceOpensItsAddressInANewTab) {
  start();
  platform.window->is_minimised = true;
  // Blanks and the line break around the address are trimmed, as the recorded load shows. The
  // message also brings a minimised window back.
  post(SecondInstance{"  https://example.org/b \n"});
  EXPECT_FALSE(platform.window->is_minimised);
  ASSERT_EQ(state->tabs.list.size(), 2u);
  EXPECT_EQ(view_of(state->tabs.list[1].view)->loads, std::vector<std::string>{"https://example.org/b"});
  EXPECT_EQ(state->tabs.active_tab, state->tabs.list[1].id);
  // An empty message still opens a tab, on the start page.
  post(SecondInstance{""});
  ASSERT_EQ(state->tabs.list.size(), 3u);
  EXPECT_EQ(state->tabs.list[2].url, "http://vesk.localhost/start");
}

TEST_F(Browser, ASecondInstanceAsksForAPrivateTabAndTheUninstallerForTheEnd) {
  start();
  // Built with the program's own function rather than typed out, so that the writing and the
  // reading of a message are tested together. The last field asks for a private tab.
  post(SecondInstance{instance_message({InstanceRequest::Kind::Open, "https://example.org/p", true})});
  ASSERT_EQ(state->tabs.list.size(), 2u);
  EXPECT_TRUE(state->tabs.list[1].ghost);
  EXPECT_EQ(view_of(state->tabs.list[1].view)->loads, std::vector<std::string>{"https://example.org/p"});
  post(SecondInstance{instance_message({InstanceRequest::Kind::Open, "", true})});
  ASSERT_EQ(state->tabs.list.size(), 3u);
  EXPECT_TRUE(state->tabs.list[2].ghost);
  // Not one of ours: a plain start page, nothing private.
  post(SecondInstance{R"({"private":"yes"})"});
  ASSERT_EQ(state->tabs.list.size(), 4u);
  EXPECT_FALSE(state->tabs.list[3].ghost);
  EXPECT_EQ(state->tabs.list[3].url, "http://vesk.localhost/start");
  post(SecondInstance{instance_message({InstanceRequest::Kind::Quit, "", false})});
  // Quitting is only scheduled at this point: the window is hidden but the loop goes on until the
  // deadline, so messages can still come in.
  EXPECT_TRUE(state->lifecycle.quit_deadline);
  EXPECT_FALSE(platform.window->visible);
  // Counted after the quit began, because closing already changes the list of tabs.
  std::size_t left = state->tabs.list.size();
  post(SecondInstance{"https://example.org/late"});  // quitting: nothing opens
  EXPECT_EQ(state->tabs.list.size(), left);
}

TEST(InstanceMessage, APlainOpeningIsTheAddressItselfAndTheRestReadsBack) {
  using K = InstanceRequest::Kind;
  // An ordinary opening travels as the bare address; a private one or a quit needs the structured
  // form, which starts with a brace.
  EXPECT_EQ(instance_message({K::Open, "https://example.org/a", false}), "https://example.org/a");
  EXPECT_EQ(instance_message({K::Open, "", false}), "");
  struct Case {
    std::string text;
    K kind;
    std::string url;
    bool private_window;
  };
  // Flags count only as true booleans: "quit":"yes" quits nothing and "private":1 is not private,
  // though that message keeps its address. Text that starts with a brace but does not parse gives
  // an empty address and is not opened as one. A quit drops the address and the private flag it
  // was given. Blanks are kept here; the browser trims them when it opens the tab.
  const Case cases[] = {
      {"https://example.org/a", K::Open, "https://example.org/a", false},
      {"  https://example.org/a \n", K::Open, "  https://example.org/a \n", false},
      {instance_message({K::Open, "https://example.org/{x}", true}), K::Open, "https://example.org/{x}", true},
      {instance_message({K::Open, "", true}), K::Open, "", true},
      {instance_message({K::Quit, "https://ignored", true}), K::Quit, "", false},
      {R"({"quit":"yes"})", K::Open, "", false},
      {R"({"open":"https://a","private":1})", K::Open, "https://a", false},
      {"{not json", K::Open, "", false},
  };
  for (const Case& c : cases) {
    InstanceRequest r = read_instance_message(c.text);
    EXPECT_EQ(r.kind, c.kind) << c.text;
    EXPECT_EQ(r.url, c.url) << c.text;
    EXPECT_EQ(r.private_window, c.private_window) << c.text;
  }
}

TEST_F(Browser, TimerPassPollsTheActiveTabAndSleepsAtMostOneAndAHalfSeconds) {
  start();
  // Changed with no event at all, so only a timer pass that asks the view can notice it.
  content()->current_url = "https://example.org/moved";
  platform.fake_loop.advance(Millis(1500));
  EXPECT_EQ(state->tabs.list[0].url, "https://example.org/moved");
  // Must stop the test when unset, since the next line reads the value.
  ASSERT_TRUE(platform.fake_loop.wakeup);
  EXPECT_LE(*platform.fake_loop.wakeup - platform.fake_loop.now(), Millis(1500));
}

TEST_F(Browser, UnsizedPopupGetsTheFallbackSize) {
  start();
  auto view = platform.web->create_view({});
  ASSERT_TRUE(view);
  // Taken before the view is moved into the popup. Moving a unique_ptr leaves the object where it
  // is, so the pointer stays good.
  FakeView* pv = view_of(*view);
  // The popup has no requested size yet, and its age counts from the loop's present time.
  state->popup = Popup{std::move(*view), 1, 1000.0, std::nullopt, platform.fake_loop.now()};
  platform.fake_loop.deliver(LoopEvent::Timer);
  // While a popup waits for its size, the loop may sleep 820 ms at most, not the usual 1500, or
  // the fallback would come late.
  EXPECT_LE(*platform.fake_loop.wakeup - platform.fake_loop.now(), Millis(820));
  // 790 ms is too early and 790 + 30 = 820 is enough.
  platform.fake_loop.advance(Millis(790));
  EXPECT_FALSE(state->popup->requested);
  platform.fake_loop.advance(Millis(30));
  EXPECT_EQ(state->popup->requested, (Size{380, 520}));
  // The popup's right edge sits at the 1000.0 given above: 1000 - 380 = 620. Its top touches the
  // lower edge of the bar, at 78.
  EXPECT_EQ(pv->rect, (Rect{620, 78, 380, 520}));
  EXPECT_EQ(pv->focused, 1);
}

TEST_F(Browser, BackgroundAndLogoAreReadOnlyFromTheDataFolder) {
  start();
  std::ofstream(root / "fond-1.jpg") << "IMG";
  std::ofstream(root / "logo-1.png") << "LOGO";
  struct Case { std::string bg; int status; };
  const Case cases[] = {
      {"fond-1.jpg", 200},
      {"../fond-1.jpg", 404},
      {(root / "fond-1.jpg").string(), 404},  // a path, not a name
      {"missing.jpg", 404},
      {"", 404},
  };
  std::uint64_t version = 1;
  for (const auto& c : cases) {
    state->settings.bg_image = c.bg;
    // The version goes up with each case, so the picture read for one case is not served again for
    // the next.
    state->settings.bg_version = version++;
    render_internal_pages(*state, false);
    EXPECT_EQ(platform.web->serve({"", "/fond", {}}).status, c.status) << c.bg;
  }
  state->settings.logo_image = "logo-1.png";
  render_internal_pages(*state, false);
  auto logo = platform.web->serve({"", "/logo", {}});
  EXPECT_EQ(logo.body, "LOGO");
  // The file is read again only when its name or version changes.
  std::ofstream(root / "logo-1.png") << "NEW";
  render_internal_pages(*state, false);
  EXPECT_EQ(platform.web->serve({"", "/logo", {}}).body, "LOGO");
  // The same name with new bytes goes unnoticed until the version rises, so code that replaces the
  // file in place has to raise it.
  state->settings.logo_version++;
  render_internal_pages(*state, false);
  EXPECT_EQ(platform.web->serve({"", "/logo", {}}).body, "NEW");
}

TEST_F(Browser, ABackgroundVideoPlaysFromWhereTheEngineCanPlayIt) {
  start();
  // Stands for the address from which the engine can play media. A video's address is built on it,
  // while an image keeps a plain path.
  platform.web->media_base = "http://127.0.0.1:4242/s3cr3t";
  std::ofstream(root / "fond-2.mp4") << "VIDEO";
  state->settings.bg_image = "fond-2.mp4";
  state->settings.bg_version = 2;
  render_internal_pages(*state, false);
  // The script sent to the open start page carries the version in the address, so a new background
  // never shares an address with the old one. Neither file holds real media, so the name's
  // extension decides what counts as a video.
  EXPECT_NE(content()->scripts.back().find(R"("img":"http://127.0.0.1:4242/s3cr3t/fond?v=2","video":true)"),
            std::string::npos);
  state->settings.bg_image.clear();  // an image stays on the program's own address
  std::ofstream(root / "fond-3.jpg") << "IMG";
  state->settings.bg_image = "fond-3.jpg";
  state->settings.bg_version = 3;
  render_internal_pages(*state, false);
  EXPECT_NE(content()->scripts.back().find(R"("img":"/fond?v=3","video":false)"), std::string::npos);
}

TEST_F(Browser, OpenStartPagesAreUpdatedOrReloaded) {
  start();
  // With false the open page gets its new look through a script and stays loaded; with true it is
  // reloaded. The "window.veskLook &&" in front makes the script do nothing on a page that has not
  // defined the function.
  render_internal_pages(*state, false);
  ASSERT_FALSE(content()->scripts.empty());
  EXPECT_TRUE(content()->scripts.back().starts_with("window.veskLook && veskLook({"));
  render_internal_pages(*state, true);
  EXPECT_EQ(content()->scripts.back(), "location.reload()");
}

TEST(BrowserStart, AFailedWebEngineIsReportedInErreurTxt) {
  // The process id keeps the folders of parallel test runs apart.
  fs::path root = fs::temp_directory_path() / ("vesk-fail-" + std::to_string(::getpid()));
  fs::create_directories(root);
  fake::FakePlatform platform;
  // Set before the start, so that creating the web engine fails and start_browser returns nothing.
  platform.web_error = "WebKit absent";
  auto s = start_browser(platform, data_dir_at(root), std::nullopt, nullptr);
  EXPECT_FALSE(s);
  EXPECT_TRUE(fs::exists(root / "erreur.txt"));
  // One thing is opened through the system for the user to see; what it is goes unchecked.
  EXPECT_EQ(platform.fake_system.opened.size(), 1u);
  // No fixture removes this folder. The checks above are EXPECTs, which let the test go on to this
  // line even when one fails.
  fs::remove_all(root);
}

}  // namespace
}  // namespace vesk
