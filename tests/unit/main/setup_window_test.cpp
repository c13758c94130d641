// The installer's window: what its page sends and what the core answers, in
// order, with the real jobs run in a temporary home; the browser of an
// installation asked to quit before it is removed; a failure to open the
// window reported where no other account can have put anything.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "main/setup/setup_job.h"
#include "main/setup/setup_window.h"
#include "main/startup/instance_message.h"
#include "platform/fake/fake_platform.h"
#include "setup/setup_texts.h"
#include "util/app_version.h"
#include "util/files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using fake::FakeView;
using namespace setup_texts;

class SetupWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vesk-setup-window-" + std::to_string(::getpid()));
    fs::remove_all(root);
    home = root / "home";
    fs::create_directories(home);
    fs::create_directories(root / "Downloads");
    download = root / "Downloads/vesk";
    std::ofstream(download) << "program";
    platform.fake_system.vars["HOME"] = home.string();
    platform.fake_system.exe = download;
  }
  void TearDown() override { fs::remove_all(root); }

  // Runs the window; `drive` plays the page and the person while it is open.
  int run(bool uninstall, const std::function<void()>& drive) {
    platform.fake_loop.while_running = drive;
    return run_setup_window(platform, uninstall);
  }
  FakeView* page() { return platform.web->views.at(0); }
  void send(const std::string& msg) {
    page()->options.handlers.on_message(msg);
    platform.fake_loop.deliver(LoopEvent::Wake);
  }
  // The arguments of every call of window.<fn> the core made in the page.
  std::vector<Json> calls(const std::string& fn) {
    const std::string prefix = "window." + fn + " && window." + fn + "(";
    std::vector<Json> out;
    for (const std::string& s : page()->scripts)
      if (s.starts_with(prefix)) out.push_back(Json::parse(s.substr(prefix.size(), s.size() - prefix.size() - 1)));
    return out;
  }
  // The job runs on a worker: lets it report until the page hears its end.
  void wait_for_done() {
    for (int i = 0; i < 600 && calls("setupDone").empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      platform.fake_loop.deliver(LoopEvent::Wake);
    }
    std::string said;
    for (const std::string& s : page()->scripts) said += s.substr(0, 200) + "\n";
    ASSERT_FALSE(calls("setupDone").empty()) << "the job never ended; the page heard:\n" << said;
  }
  std::vector<std::string> steps() {
    std::vector<std::string> out;
    for (const Json& p : calls("setupProgress"))
      out.push_back(std::to_string(p["pct"].get<int>()) + " " + p["label"].get<std::string>());
    return out;
  }

  fs::path root, home, download;
  fake::FakePlatform platform;
};

TEST_F(SetupWindow, InstallsAsThePageAsksAndStartsTheInstalledProgram) {
  const fs::path apps = root / "Apps", exe = root / "Apps/vesk/vesk";
  int code = run(false, [&] {
    send(R"({"cmd":"ready"})");
    ASSERT_EQ(calls("setupState").size(), 1u);
    Json state = calls("setupState")[0];
    EXPECT_EQ(state["mode"], "install");
    EXPECT_EQ(state["version"], std::string(kAppVersion));
    EXPECT_EQ(state["dir"], (home / ".local/opt/vesk").string());
    EXPECT_EQ(state["existing"], false);
    EXPECT_EQ(state["hasData"], false);

    // Not a message, no known command, the other mode's command: nothing.
    std::size_t said = page()->scripts.size();
    for (const char* m : {"nonsense", R"({"cmd":"nope"})", R"({"cmd":7})", R"({"cmd":"uninstall"})"}) send(m);
    EXPECT_EQ(page()->scripts.size(), said);

    // A folder picked that is not named vesk gets one inside it.
    send(R"({"cmd":"browse"})");
    ASSERT_EQ(platform.fake_system.dialogs.size(), 1u);
    platform.fake_system.answer_dialog(apps);
    ASSERT_EQ(calls("setupDir").size(), 1u);
    EXPECT_EQ(calls("setupDir")[0]["dir"], (apps / "vesk").string());

    // While the job runs, a second request and the close button change
    // nothing: one job, one end.
    send(R"({"cmd":"install","desktop":false,"menu":false})");
    send(R"({"cmd":"install"})");
    platform.fake_loop.deliver(LoopEvent::CloseRequested);
    EXPECT_FALSE(platform.fake_loop.exit_code);
    wait_for_done();
    ASSERT_EQ(calls("setupDone").size(), 1u);
    Json done = calls("setupDone")[0];
    EXPECT_EQ(done["ok"], true);
    EXPECT_EQ(done["exe"], exe.string());
    EXPECT_EQ(done["warn"], "");
    EXPECT_EQ(steps(), (std::vector<std::string>{"8 " + std::string(kPreparing), "40 " + std::string(kCopying),
                                                  "88 Enregistrement dans le syst\xC3\xA8me",
                                                  "100 " + std::string(kFinished)}));
    EXPECT_EQ(read_file(exe).value_or(""), "program");

    send(R"({"cmd":"finish","launch":true})");
    EXPECT_EQ(platform.fake_loop.exit_code, 0);
  });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(platform.fake_system.spawned.size(), 1u);
  EXPECT_EQ(platform.fake_system.spawned[0].first, exe);
  EXPECT_FALSE(fs::exists(platform.web_dir));  // the page's web data goes with the window
}

TEST_F(SetupWindow, UninstallsTheInstallationItRunsFromAndKeepsTheData) {
  auto places = setup_places([this](const std::string& n) { return platform.fake_system.env(n); });
  ASSERT_TRUE(places);
  SetupJob install{*places, download, true, false, false};
  ASSERT_TRUE(run_setup_job(install, platform.fake_system, [](int, std::string_view) {}));
  const fs::path installed = home / ".local/opt/vesk";
  ASSERT_TRUE(fs::exists(installed / "vesk"));
  platform.fake_system.exe = installed / "vesk";
  int code = run(true, [&] {
    send(R"({"cmd":"ready"})");
    Json state = calls("setupState").at(0);
    EXPECT_EQ(state["mode"], "uninstall");
    EXPECT_EQ(state["dir"], installed.string());
    EXPECT_EQ(state["existing"], true);
    EXPECT_EQ(state["hasData"], true);
    send(R"({"cmd":"install"})");  // the other mode's: nothing
    EXPECT_TRUE(calls("setupProgress").empty());
    send(R"({"cmd":"uninstall","data":false})");
    wait_for_done();
    Json done = calls("setupDone")[0];
    EXPECT_EQ(done["ok"], true);
    EXPECT_EQ(done["kept"], (installed / "Vesk-data").string());
    EXPECT_EQ(steps().at(0), "10 " + std::string(kClosing));
    send(R"({"cmd":"finish","launch":true})");  // nothing was installed: nothing starts
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(platform.fake_system.spawned.empty());
  EXPECT_FALSE(fs::exists(installed / "vesk"));
  EXPECT_TRUE(fs::is_directory(installed / "Vesk-data"));
}

TEST_F(SetupWindow, AWindowThatCannotOpenIsReportedInAFolderOfItsOwn) {
  struct Case {
    std::string name;
    std::function<void(fake::FakePlatform&)> arrange;
    std::string error;
  };
  const Case cases[] = {
      {"no window", [](fake::FakePlatform& p) { p.window_error = "pas d'affichage"; }, "pas d'affichage"},
      {"no web engine", [](fake::FakePlatform& p) { p.web_error = "pas de moteur"; }, "pas de moteur"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform fresh;
    fresh.fake_system.vars = platform.fake_system.vars;
    c.arrange(fresh);
    EXPECT_EQ(run_setup_window(fresh, false), 1);
    ASSERT_EQ(fresh.fake_system.opened.size(), 1u);
    fs::path report = fresh.fake_system.opened[0];
    fs::path folder = report.parent_path();
    EXPECT_EQ(report.filename(), "erreur.txt");
    EXPECT_EQ(folder.parent_path(), fs::temp_directory_path());
    EXPECT_TRUE(folder.filename().string().starts_with("vesk-erreur-")) << folder;
    EXPECT_EQ(fs::symlink_status(folder).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    EXPECT_NE(read_file(report).value_or("").find(c.error), std::string::npos);
    fs::remove_all(folder);
  }
}

// A browser on the data folder, as the uninstaller sees it through its
// channel: it holds the folder until it has ended.
class RunningBrowser final : public InstanceChannel {
 public:
  RunningBrowser(int holds_for, SendResult answer) : holds_for_(holds_for), answer_(answer) {}
  SendResult send(std::string_view bytes) override {
    sent.emplace_back(bytes);
    return answer_;
  }
  void wait_busy(int) override {}
  bool claim() override { return claims++ >= holds_for_; }
  void serve(std::function<bool(std::string)>) override {}
  std::vector<std::string> sent;
  int claims = 0;

 private:
  int holds_for_;
  SendResult answer_;
};

TEST(CloseRunningBrowser, AsksItToQuitAndWaitsUntilItHasLetGoOfTheFolder) {
  struct Case {
    std::string name;
    int holds_for;  // claims refused before the folder is free
    SendResult answer;
    bool closed;
    std::size_t sends;
  };
  const Case cases[] = {
      {"none runs", 0, SendResult::Sent, false, 0},
      {"one quits when asked", 4, SendResult::Sent, true, 1},
      {"one busy at first is asked again", 3, SendResult::Busy, true, 4},
      {"one not reached may still be ending", 3, SendResult::NoServer, true, 1},
      {"one that never ends is not waited for long", 1000, SendResult::Sent, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunningBrowser browser(c.holds_for, c.answer);
    std::chrono::milliseconds waited{0};
    bool closed = close_running_browser(browser, [&](std::chrono::milliseconds d) { waited += d; });
    EXPECT_EQ(closed, c.closed);
    ASSERT_EQ(browser.sent.size(), c.sends);
    for (const std::string& s : browser.sent)
      EXPECT_EQ(read_instance_message(s).kind, InstanceRequest::Kind::Quit);
    EXPECT_LE(waited, std::chrono::seconds(7));
  }
}

}  // namespace
}  // namespace vesk
