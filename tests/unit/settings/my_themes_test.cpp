// Saved custom themes: ids, names, applying and leaving them, the files they
// keep, and the panel's modified flag.
#include <gtest/gtest.h>

#include "look_test_support.h"
#include "settings/look_files.h"
#include "settings/my_themes.h"
#include "settings/theme_commands.h"

namespace vesk {
namespace {

TEST(ThemeName, TrimmedAndCutToFortyCharacters) {
  struct Case { std::string raw; std::string want; };
  // Trimming comes first, and a name of spaces alone becomes empty. The limit counts characters,
  // so 40 two-byte letters keep all their 80 bytes and none is cut in half. An invalid byte is
  // replaced by U+FFFD, written as the three bytes EF BF BD.
  const std::vector<Case> cases = {
      {"  Soir  ", "Soir"},
      {"\xc2\xa0\tNuit\xe3\x80\x80", "Nuit"},  // Unicode spaces count
      {"   ", ""},
      {std::string(50, 'a'), std::string(40, 'a')},
      // 45 two-byte characters: cut after 40 characters, not 40 bytes.
      {[] { std::string s; for (int i = 0; i < 45; ++i) s += "é"; return s; }(),
       [] { std::string s; for (int i = 0; i < 40; ++i) s += "é"; return s; }()},
      {"Th\xff", "Th\xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(theme_name(c.raw), c.want) << c.raw;
}

TEST(TakeThemeId, FromMyNextNeverReused) {
  struct Case { std::uint32_t my_next; std::vector<std::uint32_t> ids; std::uint32_t want, next; };
  // The id is the larger of my_next and one above the highest id in use, and my_next then moves
  // one past it: with my_next 2 and ids 1 and 5, the result is 6 and then 7. At 4294967295, the
  // largest 32-bit value, my_next stays put, since adding one would wrap to 0.
  const Case cases[] = {
      {3, {}, 3, 4},
      {0, {}, 1, 2},                      // a stored 0 counts as 1
      {2, {1, 5}, 6, 7},                  // my_next fell behind a hand-edited file
      {4294967295u, {}, 4294967295u, 4294967295u},
      {9, {4294967295u}, 1, 2},           // nothing above: the smallest free id
      {9, {1, 2, 4294967295u}, 3, 4},
  };
  for (const auto& c : cases) {
    Settings s;
    s.my_next = c.my_next;
    for (auto id : c.ids) s.my_themes.push_back({id, "t", "", "", "", std::nullopt});
    EXPECT_EQ(take_theme_id(s), c.want);
    EXPECT_EQ(s.my_next, c.next);
  }
}

TEST(MyThemeSave, SavesColoursInForceAndApplies) {
  Settings s;
  s.theme = "rose";
  s.my_next = 3;
  s.bg_image = "fond-1.png";
  // The name is blank once trimmed, so the fallback word and the new id make it up: "Thème 3".
  std::uint32_t id = save_my_theme(s, "  ", "Thème");
  EXPECT_EQ(id, 3u);
  EXPECT_EQ(s.my_next, 4u);
  ASSERT_EQ(s.my_themes.size(), 1u);
  const MyTheme& t = s.my_themes[0];
  EXPECT_EQ(t.name, "Thème 3");
  EXPECT_EQ(t.bg, "#0c0609");  // the seeds of "Rose nuit"
  EXPECT_EQ(t.accent, "#ff9ccf");
  EXPECT_EQ(t.text, "");
  EXPECT_EQ(t.look, current_look(s));
  // The look on screen is stored twice: in the theme, and in base_look as the state to return to
  // when custom themes are left. The custom colours are set to the theme's own, so nothing counts
  // as modified right after a save.
  EXPECT_EQ(s.base_look, current_look(s));
  EXPECT_EQ(s.theme, "perso");
  EXPECT_EQ(s.my_theme, 3u);
  EXPECT_EQ(s.custom_bg, "#0c0609");
  EXPECT_FALSE(my_dirty(s));

  // A second save while one is applied keeps the first base_look.
  s.bg_image = "fond-2.png";
  // The theme is now "perso", so the second save takes its colours from the custom ones and not
  // from a built-in theme's seeds.
  s.custom_text = "#ffffff";
  save_my_theme(s, "Deux", "Theme");
  EXPECT_EQ(s.base_look->bg_image, "fond-1.png");
  EXPECT_EQ(s.my_themes[1].name, "Deux");
  EXPECT_EQ(s.my_themes[1].text, "#ffffff");
  EXPECT_EQ(s.my_theme, 4u);
}

TEST(MyThemeApply, ThemeWithoutLookThenBackToABuiltinTheme) {
  Settings s;
  s.bg_image = "fond-7.jpg";  // the background before any custom theme
  s.bg_version = 7;
  // Made when no background was set.
  s.my_themes = {{1, "A", "#ffffff", "#000000", "", Look{"", 5, 10, "", 100}},
                 {2, "B", "#111111", "#222222", "#333333", std::nullopt}};
  s.my_next = 3;

  // An unknown id is refused and leaves no theme applied.
  EXPECT_FALSE(apply_my_theme(s, 9));
  EXPECT_EQ(s.my_theme, 0u);

  ASSERT_TRUE(apply_my_theme(s, 1));
  EXPECT_EQ(s.bg_image, "");  // the background is removed
  // Removing the background is a change of image name as well, so the version goes from 7 to 8.
  EXPECT_EQ(s.bg_version, 8u);
  EXPECT_EQ(s.logo_size, 100u);
  EXPECT_EQ(s.custom_bg, "#ffffff");
  EXPECT_EQ(s.theme, "perso");
  EXPECT_EQ(s.base_look->bg_image, "fond-7.jpg");

  // A theme saved without a look takes base_look, and keeps it.
  ASSERT_TRUE(apply_my_theme(s, 2));
  // At this point the screen has no background, because theme 1 removed it. The look taken over
  // must therefore come from base_look, which still names fond-7.jpg, and it is written into the
  // stored theme.
  EXPECT_EQ(s.my_themes[1].look, s.base_look);
  EXPECT_EQ(s.bg_image, "fond-7.jpg");
  EXPECT_EQ(s.custom_text, "#333333");

  // Choosing a built-in theme ends the custom one, and base_look is cleared because there is no
  // longer anything to return from.
  EXPECT_TRUE(apply_theme_command(s, "noir").ended_custom_theme);
  EXPECT_EQ(s.bg_image, "fond-7.jpg");
  EXPECT_EQ(s.theme, "noir");
  EXPECT_FALSE(s.base_look.has_value());
}

TEST(MyThemeApply, RestoresStoredColoursAndLookOfAModifiedTheme) {
  Settings s;
  save_my_theme(s, "A", "Thème");
  Settings saved = s;
  apply_custom_command(s, "#ff0000", std::nullopt, std::nullopt);
  s.bg_blur = 30;
  EXPECT_TRUE(my_dirty(s));
  // Applying the theme that is already in force is not a no-op: its stored colours and look
  // overwrite the edits. Only the blur changed in the look, not an image name, so the versions do
  // not move and the whole settings can equal the saved copy.
  apply_my_theme(s, s.my_theme);  // the panel's "Annuler"
  EXPECT_FALSE(my_dirty(s));
  EXPECT_EQ(s, saved);
}

TEST(MyDirty, EveryDifferenceCounts) {
  Settings base;
  save_my_theme(base, "A", "Thème");
  ASSERT_FALSE(my_dirty(base));
  struct Case { const char* what; std::function<void(Settings&)> change; bool dirty; };
  // The comparison covers the three colours, both image names, blur, dim and logo size. It ignores
  // the case of colour digits and the two versions. The last rows give false because there is
  // nothing to compare with: a theme without a look is not judged on its blur, and the others have
  // no custom theme in force or none with that id.
  const Case cases[] = {
      {"bg", [](Settings& s) { s.custom_bg = "#000001"; }, true},
      {"bg, other case", [](Settings& s) { s.custom_bg = "#101014"; s.my_themes[0].bg = "#10101A"; }, true},
      {"case only", [](Settings& s) { s.custom_accent = "#E7E7E7"; s.my_themes[0].bg = "#000000"; }, false},
      {"text", [](Settings& s) { s.custom_text = "#ffffff"; }, true},
      {"image", [](Settings& s) { s.bg_image = "fond-1.png"; }, true},
      {"logo", [](Settings& s) { s.logo_image = "logo-1.png"; }, true},
      {"blur", [](Settings& s) { s.bg_blur = 1; }, true},
      {"dim", [](Settings& s) { s.bg_dim = 1; }, true},
      {"size", [](Settings& s) { s.logo_size = 85; }, true},
      {"versions", [](Settings& s) { s.bg_version = 9; s.logo_version = 9; }, false},
      {"no look saved", [](Settings& s) { s.my_themes[0].look.reset(); s.bg_blur = 9; }, false},
      {"builtin theme", [](Settings& s) { s.theme = "noir"; s.bg_blur = 9; }, false},
      {"theme gone", [](Settings& s) { s.my_themes.clear(); s.bg_blur = 9; }, false},
      {"none applied", [](Settings& s) { s.my_theme = 0; s.bg_blur = 9; }, false},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh copy, so one change cannot hide or cause the next result.
    Settings s = base;
    c.change(s);
    EXPECT_EQ(my_dirty(s), c.dirty) << c.what;
  }
}

TEST(MyThemeUpdate, OnlyTheAppliedThemeUnderPerso) {
  Settings s;
  save_my_theme(s, "A", "Thème");
  save_my_theme(s, "B", "Thème");  // applied: id 2
  s.custom_bg = "#222222";
  s.bg_image = "fond-3.png";
  // Theme 1 exists but is not the one applied, so it is refused and the edits stay unsaved.
  // Updating theme 2 copies the current colours and look into it, which clears the flag.
  EXPECT_FALSE(update_my_theme(s, 1));
  EXPECT_TRUE(my_dirty(s));
  EXPECT_TRUE(update_my_theme(s, 2));
  EXPECT_FALSE(my_dirty(s));
  EXPECT_EQ(s.my_themes[1].bg, "#222222");
  EXPECT_EQ(s.my_themes[1].look->bg_image, "fond-3.png");
  EXPECT_NE(s.my_themes[0].bg, "#222222");
  // Only the theme's name changes here, while my_theme is still 2. The update must be refused all
  // the same, because the custom colours are not in force.
  s.theme = "noir";
  EXPECT_FALSE(update_my_theme(s, 2));
}

TEST(MyThemeRenameDup, NamesFollowTheRules) {
  Settings s;
  s.my_themes = {{1, std::string(39, 'x'), "#000000", "#111111", "", Look{"fond-1.png", 1, 2, "", 84}}};
  s.my_next = 2;
  // A blank name and an unknown id both return false, and the stored name stays as it was.
  EXPECT_FALSE(rename_my_theme(s, 1, "   "));
  EXPECT_FALSE(rename_my_theme(s, 7, "Nom"));
  EXPECT_EQ(s.my_themes[0].name, std::string(39, 'x'));

  // The copy's name gets " 2" added, which makes 39 + 2 = 41 characters. The cut to 40 drops the
  // digit and leaves the space, so the name is not trimmed again after the cut.
  auto dup = duplicate_my_theme(s, 1);
  ASSERT_TRUE(dup.has_value());
  EXPECT_EQ(*dup, 2u);
  EXPECT_EQ(s.my_next, 3u);
  ASSERT_EQ(s.my_themes.size(), 2u);
  EXPECT_EQ(s.my_themes[1].name, std::string(39, 'x') + " ");  // cut to 40
  EXPECT_EQ(s.my_themes[1].look, s.my_themes[0].look);
  EXPECT_EQ(s.my_theme, 0u);  // not applied
  EXPECT_FALSE(duplicate_my_theme(s, 9).has_value());

  EXPECT_TRUE(rename_my_theme(s, 2, "  Copie  "));
  EXPECT_EQ(s.my_themes[1].name, "Copie");
  EXPECT_EQ(duplicate_my_theme(s, 2).value(), 3u);
  // The number in the name is not the id: this copy has id 3.
  EXPECT_EQ(s.my_themes[2].name, "Copie 2");
}

class MyThemeFiles : public DataFolderTest {};

TEST_F(MyThemeFiles, DeletingTheAppliedThemeKeepsItsLookAndCleansTheRest) {
  for (const char* n : {"fond-1.png", "fond-2.png", "logo-1.png"}) put(n);
  Settings s;
  s.bg_image = "fond-1.png";
  save_my_theme(s, "A", "Thème");           // id 1, with fond-1
  s.bg_image = "fond-2.png";
  s.logo_image = "logo-1.png";
  // Theme 1 now names fond-2.png and the logo, so fond-1.png is held only by base_look, which was
  // set by the first save and is kept by the second.
  update_my_theme(s, 1);                    // now with fond-2 and the logo
  save_my_theme(s, "B", "Thème");           // id 2
  s.custom_bg = "#abcdef";

  EXPECT_FALSE(delete_my_theme(s, 7));
  // Deleting the applied theme drops base_look without restoring it: colours and images stay as
  // shown, under "perso" with no saved theme.
  EXPECT_TRUE(delete_my_theme(s, 2));
  EXPECT_EQ(s.my_theme, 0u);
  EXPECT_FALSE(s.base_look.has_value());
  EXPECT_EQ(s.theme, "perso");
  EXPECT_EQ(s.custom_bg, "#abcdef");        // still on screen
  EXPECT_EQ(s.bg_image, "fond-2.png");
  // Deleting a theme changes the settings alone. The files go when clean_look_files runs
  // afterwards, so the order of the two calls matters.
  clean_look_files(s, dir);
  EXPECT_FALSE(has("fond-1.png"));          // base_look went with the theme
  EXPECT_TRUE(has("fond-2.png"));
  EXPECT_TRUE(has("logo-1.png"));

  // A theme's look keeps its files after the current look moves on.
  s.bg_image.clear();
  s.logo_image.clear();
  clean_look_files(s, dir);
  EXPECT_TRUE(has("fond-2.png"));           // theme 1 still uses it
  EXPECT_TRUE(delete_my_theme(s, 1));
  // With theme 1 gone and the current images cleared, nothing names these files any more.
  clean_look_files(s, dir);
  EXPECT_FALSE(has("fond-2.png"));
  EXPECT_FALSE(has("logo-1.png"));
}

TEST(MyThemeDelete, RemovesEveryThemeWithTheId) {
  Settings s;
  // Two themes share id 4, with another between them. Stopping at the first match would leave "c"
  // behind.
  s.my_themes = {{4, "a", "", "", "", std::nullopt}, {5, "b", "", "", "", std::nullopt},
                 {4, "c", "", "", "", std::nullopt}};
  EXPECT_TRUE(delete_my_theme(s, 4));
  ASSERT_EQ(s.my_themes.size(), 1u);
  EXPECT_EQ(s.my_themes[0].id, 5u);
}

}  // namespace
}  // namespace vesk
