// What the core does when the engine downloads a file or loses a web process.
#include <fstream>
#include <sstream>

#include "browser_fixture.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using EngineEvents = testing::BrowserTest;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool has_script(fake::FakeView* v, const std::string& part) {
  for (const auto& s : v->scripts)
    if (s.find(part) != std::string::npos) return true;
  return false;
}

TEST_F(EngineEvents, DownloadsGoToAFreeNameInTheDownloadFolderWithToasts) {
  platform.fake_system.downloads_folder = root / "Telechargements";
  start();
  const DownloadHandlers& dl = platform.web->downloads;
  ASSERT_TRUE(dl.destination && dl.on_started && dl.on_finished);
  fs::path first = dl.destination("https://a.org/x/paquet.zip", "../paquet.zip");
  EXPECT_EQ(first, root / "Telechargements" / "paquet.zip");
  EXPECT_TRUE(fs::is_directory(root / "Telechargements"));
  std::ofstream(first) << "x";
  fs::path second = dl.destination("https://a.org/x/paquet.zip", "paquet.zip");
  EXPECT_EQ(second, root / "Telechargements" / "paquet (1).zip");
  // A folder chosen in the settings wins while it exists.
  fs::create_directories(root / "choisi");
  state->settings.dl_dir = (root / "choisi").string();
  EXPECT_EQ(dl.destination("https://a.org/y", ""), root / "choisi" / "y");

  struct Case { std::optional<DownloadFailure> failure; const char* toast; };
  const Case cases[] = {
      {std::nullopt, "T\xC3\xA9l\xC3\xA9" "charg\xC3\xA9 : paquet.zip"},
      {DownloadFailure::Network, "\xC3\x89" "chec (connexion perdue) : paquet.zip"},
      {DownloadFailure::Cancelled, "Annul\xC3\xA9 : paquet.zip"},
  };
  dl.on_started(first);
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_TRUE(has_script(bar(), "T\xC3\xA9l\xC3\xA9" "chargement : paquet.zip"));
  for (const auto& c : cases) {
    dl.on_finished(first, c.failure);
    platform.fake_loop.deliver(LoopEvent::Wake);
    EXPECT_TRUE(has_script(bar(), c.toast)) << c.toast;
  }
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
  EXPECT_NE(bar(), old_bar);
  EXPECT_FALSE(bar()->html.empty());
  EXPECT_FALSE(platform.fake_loop.exit_code.has_value());
  EXPECT_FALSE(fs::exists(root / "erreur.txt"));
}

}  // namespace
}  // namespace vesk
