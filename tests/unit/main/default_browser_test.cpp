// Making vesk the default browser: only on the person's click, with the
// result the desktop reports back, and the start page's question asked
// while it is not.
#include <fstream>

#include "browser_fixture.h"
#include "main/default_browser/default_browser_feature.h"
#include "setup/desktop_entry.h"
#include "util/files.h"

namespace vesk::testing {
namespace {

namespace fs = std::filesystem;

class DefaultBrowser : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    platform.fake_system.vars["HOME"] = (root / "home").string();
  }
  fs::path entry() { return root / "home/.local/share/applications/vesk.desktop"; }
  int toasts(const std::string& text) {
    int n = 0;
    for (const auto& s : bar()->scripts)
      if (s.find("veskToast(") != std::string::npos && s.find(text) != std::string::npos) ++n;
    return n;
  }
  const std::string kIsDefault = "vesk est ton navigateur par d\xC3\xA9" "faut";
  const std::string kRefused = "Le syst\xC3\xA8me a refus\xC3\xA9 l'inscription de vesk";
  void open_panel() { shell(R"({"cmd":"panel","open":true,"page":"menu"})"); }
  fake::FakeView* panel() {
    for (auto& t : state->tabs.list)
      if (t.is_panel) return fake(t.view);
    return nullptr;
  }
  std::map<std::string, std::string>& handlers() { return platform.fake_system.default_handlers; }
};

TEST_F(DefaultBrowser, StartingWritesNothingAndReadsTheHttpsChoiceOnly) {
  handlers()["x-scheme-handler/http"] = "vesk.desktop";
  handlers()["x-scheme-handler/https"] = "firefox.desktop";
  start();
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_FALSE(is_default_browser(*state));
}

TEST_F(DefaultBrowser, TheClickRegistersSetsAndReadsBack) {
  start();
  open_panel();
  shell(R"({"cmd":"dflt.set"})");
  EXPECT_TRUE(fs::exists(entry()));
  EXPECT_NE(read_file(entry()).value_or("").find("Exec=\"/opt/vesk/vesk\" %u"), std::string::npos);
  for (const char* t : {"x-scheme-handler/http", "x-scheme-handler/https", "text/html"})
    EXPECT_EQ(handlers()[t], "vesk.desktop") << t;
  EXPECT_TRUE(is_default_browser(*state));
  EXPECT_EQ(toasts(kIsDefault), 1);
  EXPECT_EQ(last_state(panel())["isDefault"], true);
}

// Whatever the desktop did with the request, the status kept is the one it
// reports back, and one toast says how it went.
TEST_F(DefaultBrowser, ARefusalKeepsTheStatusReadBackWithOneToast) {
  struct Case {
    std::string name;
    std::set<std::string> locked;
    std::string https_before;
    bool is_default;
  };
  const Case cases[] = {
      {"nothing changes", {"x-scheme-handler/http", "x-scheme-handler/https", "text/html"}, "firefox.desktop", false},
      {"pages refused, addresses taken", {"text/html"}, "firefox.desktop", true},
      {"already the browser, pages refused", {"text/html"}, "vesk.desktop", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handlers() = {{"x-scheme-handler/https", c.https_before}};
    platform.fake_system.locked_types = c.locked;
    start();
    open_panel();
    shell(R"({"cmd":"dflt.set"})");
    EXPECT_EQ(is_default_browser(*state), c.is_default);
    EXPECT_EQ(last_state(panel())["isDefault"], c.is_default);
    EXPECT_EQ(toasts(kRefused), 1);
    EXPECT_EQ(toasts(kIsDefault), 0);
    // Back to the window: the status is the same, nothing more is said.
    platform.fake_loop.deliver(LoopEvent::FocusGained);
    EXPECT_EQ(toasts(kRefused) + toasts(kIsDefault), 1);
    state->workers.finish(std::chrono::seconds(20));
    state.reset();
    fs::remove_all(root / "home");
  }
}

TEST_F(DefaultBrowser, StartingRewritesOnlyTheEntryOfThisProgramMoved) {
  fs::path other = root / "other-copy/vesk";
  fs::create_directories(other.parent_path());
  std::ofstream(other) << "another copy of vesk";
  struct Case {
    std::string name;
    std::optional<std::string> entry;  // none: never registered
    bool rewritten;
  };
  const Case cases[] = {
      {"never registered", std::nullopt, false},
      {"this program, moved from a place now empty", "[Desktop Entry]\nExec=\"/old/place/vesk\" %u\n", true},
      {"another copy still in its place", "[Desktop Entry]\nExec=\"" + other.string() + "\" %u\n", false},
      {"this program already", *desktop_entry_text("/opt/vesk/vesk"), false},
      {"an entry that cannot be read", "[Desktop Entry]\nExec=\"/old/unclosed %u\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root / "home");
    if (c.entry) {
      fs::create_directories(entry().parent_path());
      std::ofstream(entry()) << *c.entry;
    }
    start();
    state->workers.finish(std::chrono::seconds(20));  // the menu's cache, refreshed on a worker
    auto now = read_file(entry());
    if (c.rewritten) EXPECT_EQ(now, desktop_entry_text("/opt/vesk/vesk"));
    else EXPECT_EQ(now, c.entry);
    state.reset();
  }
}

TEST_F(DefaultBrowser, TheStartPageAsksUntilDeclinedAndTheFocusReadsAgain) {
  start();
  post(PageMessage{state->tabs.active_tab, R"({"t":"dflt.yes"})"});
  EXPECT_TRUE(is_default_browser(*state));
  EXPECT_TRUE(state->settings.default_ask);  // accepting leaves the question on
  handlers()["x-scheme-handler/https"] = "other.desktop";
  platform.fake_loop.deliver(LoopEvent::FocusGained);
  EXPECT_FALSE(is_default_browser(*state));
  post(PageMessage{state->tabs.active_tab, R"({"t":"dflt.no"})"});
  EXPECT_FALSE(state->settings.default_ask);
}

}  // namespace
}  // namespace vesk::testing
