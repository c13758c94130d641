// Making vesk the default browser: only on the person's click, with the
// result the desktop reports back, and the start page's question asked
// while it is not.
#include <fstream>

#include "browser_fixture.h"
#include "main/default_browser/default_browser_feature.h"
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
  bool toasted(const std::string& text) {
    for (const auto& s : bar()->scripts)
      if (s.find("veskToast(") != std::string::npos && s.find(text) != std::string::npos) return true;
    return false;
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
  shell(R"({"cmd":"dflt.set"})");
  EXPECT_TRUE(fs::exists(entry()));
  EXPECT_NE(read_file(entry()).value_or("").find("Exec=\"/opt/vesk/vesk\" %u"), std::string::npos);
  for (const char* t : {"x-scheme-handler/http", "x-scheme-handler/https", "text/html"})
    EXPECT_EQ(handlers()[t], "vesk.desktop") << t;
  EXPECT_TRUE(is_default_browser(*state));
  EXPECT_TRUE(toasted("vesk est ton navigateur par d\xC3\xA9" "faut"));
}

TEST_F(DefaultBrowser, ARefusalIsSaidAndTheStatusStays) {
  platform.fake_system.locked_types = {"x-scheme-handler/https"};
  start();
  shell(R"({"cmd":"dflt.set"})");
  EXPECT_FALSE(is_default_browser(*state));
  EXPECT_TRUE(toasted("Le syst\xC3\xA8me a refus\xC3\xA9 l'inscription de vesk"));
}

TEST_F(DefaultBrowser, AMovedProgramRewritesItsEntryAndANeverRegisteredOneDoesNot) {
  fs::create_directories(entry().parent_path());
  std::ofstream(entry()) << "[Desktop Entry]\nExec=\"/old/place/vesk\" %u\n";
  start();
  EXPECT_NE(read_file(entry()).value_or("").find("Exec=\"/opt/vesk/vesk\" %u"), std::string::npos);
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
