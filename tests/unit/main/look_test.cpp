/*
 * Drives the appearance commands through the whole browser on the fake backend and follows each
 * one to its effects: the window, the bar, the open pages and the settings file. A command changes
 * the settings first, and the views are then restyled, reloaded or rebuilt from them. Work that
 * needs a dialog or a file copy ends only when the loop delivers its events, so those tests must
 * send a Wake before they check.
 */
#include <algorithm>
#include <fstream>
#include <thread>

#include "browser_fixture.h"
#include "settings/settings_file.h"

namespace vesk {
namespace {

using testing::BrowserTest;

class Looks : public BrowserTest {};

// Tab 0 is a web page and tab 1 a start page, because the theme must colour the second and leave
// the first white.
TEST_F(Looks, AThemeRestylesTheWindowTheViewsAndThePagesAndIsKept) {
  start("https://a.example/");
  shell(R"({"cmd":"key","a":"newtab"})");  // a start page open too
  shell(R"({"cmd":"theme","id":"papier"})");
  EXPECT_FALSE(platform.window->options.dark);
  EXPECT_EQ(platform.window->options.frame, (Rgb{0xe7, 0xe6, 0xe2}));
  EXPECT_EQ(bar()->options.background, (Rgb{0xe7, 0xe6, 0xe2}));
  // The start page takes the look's page colour; a web page keeps the web's canvas.
  EXPECT_EQ(view_of_tab(1)->options.background, (Rgb{0xf5, 0xf4, 0xf0}));
  EXPECT_EQ(view_of_tab(0)->options.background, (Rgb{0xff, 0xff, 0xff}));
  EXPECT_EQ(last_state(bar())["theme"], "papier");
  EXPECT_TRUE(view_of_tab(1)->scripts.back().starts_with("window.veskLook && veskLook({\"theme\":\"papier\""));
  EXPECT_EQ(load_settings(root / "reglages.json", root).theme, "papier");

  // Personal colours: the drag restyles without writing, the end writes.
  shell(R"({"cmd":"custom","bg":"#203040","commit":false})");
  EXPECT_EQ(last_state(bar())["theme"], "perso");
  EXPECT_FALSE(last_state(bar())["vars"].empty());
  // The bar already shows the personal colours while the file still holds "papier": with commit
  // false nothing is written.
  EXPECT_EQ(load_settings(root / "reglages.json", root).theme, "papier");
  // With commit left out, the change counts as final and is saved.
  shell(R"({"cmd":"custom","bg":"#203040"})");
  EXPECT_EQ(load_settings(root / "reglages.json", root).custom_bg, "#203040");
}

TEST_F(Looks, BackgroundIsPickedCopiedAndServed) {
  start();
  std::ofstream(root / "photo.JPG", std::ios::binary) << "JPEG";
  shell(R"({"cmd":"bgimage"})");
  ASSERT_EQ(platform.fake_system.dialogs.size(), 1u);
  platform.fake_system.answer_dialog(root / "photo.JPG");
  platform.fake_loop.deliver(LoopEvent::Wake);  // the dialog's answer
  // The answer starts a copy in the background, and its result needs a Wake of its own. The loop
  // sends one every 20 ms and gives up after 100 turns, about two seconds.
  for (int i = 0; i < 100 && state->look.background_copy_running; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    platform.fake_loop.deliver(LoopEvent::Wake);  // the copy's result
  }
  ASSERT_FALSE(state->settings.bg_image.empty());
  EXPECT_TRUE(std::filesystem::exists(root / state->settings.bg_image));
  // The page gets the picture through the "/fond" path, so the test asks the fake web layer for it
  // directly. After "bgclear" the same path answers 404.
  EXPECT_EQ(platform.web->serve({"", "/fond", {}}).body, "JPEG");
  EXPECT_TRUE(std::any_of(bar()->scripts.begin(), bar()->scripts.end(), [](const std::string& s) {
    return s.starts_with("window.veskToast && veskToast(\"Image de fond appliqu");
  }));
  shell(R"({"cmd":"bgfx","blur":99,"dim":7})");
  // Blur is capped at 40, so 99 becomes 40; a dim of 7 is within its range and stays.
  EXPECT_EQ(state->settings.bg_blur, 40u);
  EXPECT_EQ(state->settings.bg_dim, 7u);
  shell(R"({"cmd":"bgclear"})");
  EXPECT_EQ(platform.web->serve({"", "/fond", {}}).status, 404);

  shell(R"({"cmd":"bgimage"})");
  platform.fake_system.answer_dialog(std::nullopt);  // cancelled: nothing
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_TRUE(state->settings.bg_image.empty());
}

TEST_F(Looks, LogoSizeAndCustomThemes) {
  start();
  shell(R"({"cmd":"logo.size","v":10})");
  // 10 is below the smallest size and is raised to 32.
  EXPECT_EQ(state->settings.logo_size, 32u);
  shell(R"({"cmd":"mytheme.save","name":"  Soir  "})");
  ASSERT_EQ(state->settings.my_themes.size(), 1u);
  EXPECT_EQ(state->settings.my_themes[0].name, "Soir");
  shell(R"({"cmd":"panel"})");
  Json p = last_state(view_of_tab(1));
  EXPECT_EQ(p["myThemes"][0]["name"], "Soir");
  EXPECT_EQ(p["themes"].size(), 5u);
  // The browser chose the id when it saved the theme, so it is read back from the settings.
  shell(R"({"cmd":"mytheme.del","id":)" + std::to_string(state->settings.my_themes[0].id) + "}");
  EXPECT_TRUE(state->settings.my_themes.empty());
}

TEST_F(Looks, LanguageRebuildsTheBarAndReloadsPages) {
  start();
  shell(R"({"cmd":"panel"})");
  // Kept only to compare addresses; it is not dereferenced after the language changes, as the
  // bar's view is replaced by then.
  auto* old_bar = bar();
  shell(R"({"cmd":"lang","id":"ja"})");
  EXPECT_EQ(state->settings.lang, "ja");
  EXPECT_NE(bar(), old_bar);  // a new bar view with the new texts
  EXPECT_NE(bar()->html.find("\"lang\":\"ja\""), std::string::npos);
  // The bar gets a new view, but an open tab keeps its own and reloads its page inside it.
  EXPECT_EQ(view_of_tab(1)->scripts.back(), "location.reload()");  // the panel
  EXPECT_EQ(load_settings(root / "reglages.json", root).lang, "ja");
  shell(R"({"cmd":"lang","id":"xx"})");  // unknown: automatic
  EXPECT_EQ(state->settings.lang, "");
}

}  // namespace
}  // namespace vesk
