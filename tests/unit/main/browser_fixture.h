#pragma once
// A browser started on the fake backend, driven by the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "main/app/loop.h"
#include "main/startup/run_browser.h"
#include "platform/fake/fake_platform.h"
#include "util/json.h"

namespace vesk::testing {

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("vesk-bt-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(root);
    platform.fake_system.exe = "/opt/vesk/vesk";
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);  // the interface in French
  }
  void TearDown() override {
    // As at the program's exit: jobs still running (an automatic backup
    // the test's clock made due) end before their folder goes.
    if (state) state->workers.finish(std::chrono::seconds(20));
    state.reset();
    std::filesystem::remove_all(root);
  }
  void start(std::optional<std::string> url = std::nullopt, std::optional<DataDir> dir = std::nullopt) {
    auto s = start_browser(platform, dir.value_or(data_dir_at(root)), url, nullptr);
    ASSERT_TRUE(s) << s.error();
    state = std::move(*s);
    // The store is never asked for the default extensions unless a test
    // wants them (and points the store at its own server).
    if (!default_extensions) state->extensions.defaults_due = false;
    if (before_loop) before_loop(*state);
    // Icons are never fetched from the network here.
    state->games.fetch_icon = [](const std::string&) { return std::optional<IconBytes>(); };
    state->favourites.fetch = [](const std::string&) { return std::optional<IconBytes>(); };
    run_loop(*state);  // the fake loop returns at once; the test drives it
    platform.fake_loop.deliver(LoopEvent::Wake);  // what start-up posted (the clean-up's answers)
    if (bar_with_first_page) first_page_loaded();
  }
  // The first tab's page has loaded: the bar is made then.
  void first_page_loaded() {
    const Tab& first = state->tabs.list.at(0);
    state->proxy->post(PageLoad{first.id, false, first.url});
    platform.fake_loop.deliver(LoopEvent::Wake);
  }
  bool bar_with_first_page = true;
  bool default_extensions = false;
  // Runs once start-up is done, before the loop's first pass.
  std::function<void(AppState&)> before_loop;
  static fake::FakeView* fake(const std::unique_ptr<View>& v) {
    return static_cast<fake::FakeView*>(v.get());
  }
  fake::FakeView* view_of_tab(std::size_t i) { return fake(state->tabs.list.at(i).view); }
  fake::FakeView* bar() { return fake(state->bar.view); }
  void post(UserEvent e) {
    state->proxy->post(std::move(e));
    platform.fake_loop.deliver(LoopEvent::Wake);
  }
  void shell(const std::string& body) { post(ShellMessage{body}); }
  // The vault's key derivation runs on a worker: lets it finish and hand
  // its result to the UI thread.
  // Lets the workers hand their results over until `done` (some 30 s at
  // most); `what` names what never came.
  void wait_for_workers(const std::function<bool()>& done, const char* what) {
    for (int i = 0; i < 1200 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      platform.fake_loop.deliver(LoopEvent::Wake);
    }
    ASSERT_TRUE(done()) << what;
  }
  void settle_vault() {
    wait_for_workers([&] { return !state->vault.session.busy; }, "the key derivation never came back");
  }
  std::vector<TabId> ids() const {
    std::vector<TabId> out;
    for (const auto& t : state->tabs.list) out.push_back(t.id);
    return out;
  }
  // The JSON of the last veskState(...) call evaluated in a view.
  static Json last_state(fake::FakeView* v) {
    for (auto it = v->scripts.rbegin(); it != v->scripts.rend(); ++it) {
      const std::string prefix = "window.veskState && veskState(";
      if (it->starts_with(prefix))
        return Json::parse(it->substr(prefix.size(), it->size() - prefix.size() - 1));
    }
    return Json();
  }

  std::filesystem::path root;
  fake::FakePlatform platform;
  std::unique_ptr<AppState> state;
  static inline int counter = 0;
};

}  // namespace vesk::testing
