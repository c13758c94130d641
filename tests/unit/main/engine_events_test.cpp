// What the core does when the engine loses a web process.
#include <fstream>
#include <sstream>

#include "browser_fixture.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using EngineEvents = testing::BrowserTest;

// A file that does not exist yields an empty string rather than an error, because the unopened
// stream has nothing to copy into `ss`. A search for an expected message then simply fails in the
// calling test.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}


TEST_F(EngineEvents, ATabWhoseProcessEndedOffersToReloadItsPage) {
  start("https://example.org/a?b=1");
  fake::FakeView* v = view_of_tab(0);
  ASSERT_TRUE(v->options.handlers.on_process_gone);
  v->options.handlers.on_process_gone();
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_EQ(v->base_url, "https://example.org/a?b=1");
  EXPECT_NE(v->html.find("Recharger"), std::string::npos);
  EXPECT_NE(v->html.find("location.replace(\"https://example.org/a?b=1\")"), std::string::npos) << v->html;
  EXPECT_FALSE(fs::exists(root / "erreur.txt"));
}

TEST_F(EngineEvents, TheBarsProcessEndingBeforeItRanMeansTheEngineDidNotStart) {
  start();
  // No "ready" command has been sent at this point. That is the only difference in setup from the
  // next test, where the same handler call gets a new bar instead of exit code 1.
  bar()->options.handlers.on_process_gone();
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_EQ(platform.fake_loop.exit_code, 1);
  EXPECT_NE(read_all(root / "erreur.txt").find("WebKitGTK : le processus web"), std::string::npos);
}

TEST_F(EngineEvents, TheBarIsMadeAgainWhenItsProcessEndsLater) {
  start();
  shell(R"({"cmd":"ready"})");
  fake::FakeView* old_bar = bar();
  old_bar->options.handlers.on_process_gone();
  platform.fake_loop.deliver(LoopEvent::Wake);
  // Past this point `old_bar` serves as an address to compare and is not dereferenced, since its
  // view has been replaced.
  EXPECT_NE(bar(), old_bar);
  EXPECT_FALSE(bar()->html.empty());
  EXPECT_FALSE(platform.fake_loop.exit_code.has_value());
  EXPECT_FALSE(fs::exists(root / "erreur.txt"));
}

}  // namespace
}  // namespace vesk
