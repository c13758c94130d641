// The look's members of the shell page's snapshots.
#include <gtest/gtest.h>

#include "settings/look_snapshot.h"
#include "settings/my_themes.h"

namespace vesk {
namespace {

TEST(AppearanceSnapshot, MembersTheApparencePageReads) {
  Settings s;
  s.bg_image = "fond-2.mp4";
  s.bg_blur = 4;
  s.bg_dim = 50;
  s.logo_image = "logo-3.png";
  s.logo_size = 90;
  s.logo_version = 3;
  // The custom theme in force is number 2, and its colours and look differ from the settings
  // above, which is what makes the snapshot report it as modified. The third theme has no look, so
  // its picture must come out as an empty text.
  s.my_themes = {{1, "Vidéo", "#000000", "#ffffff", "", Look{"fond-2.mp4", 0, 0, "logo-3.png", 84}},
                 {2, "Image", "#111111", "#eeeeee", "#abcdef", Look{"fond-1.jpg", 0, 0, "", 84}},
                 {5, "Sans", "#222222", "#dddddd", "", std::nullopt}};
  s.theme = "perso";
  s.my_theme = 2;
  OrderedJson j = appearance_snapshot_json(s);

  std::vector<std::string> keys;
  // Ordered JSON iterates in insertion order, so the comparison below fixes the order of the
  // members too.
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"themes", "custom", "bg", "logo", "myThemes", "myTheme",
                                            "myDirty"}));
  ASSERT_EQ(j["themes"].size(), 5u);
  EXPECT_EQ(j["themes"][3], (OrderedJson{{"id", "rose"}, {"name", "Rose nuit"}}));
  // No custom colour was set in this test, so these are the defaults of Settings.
  EXPECT_EQ(j["custom"], (OrderedJson{{"bg", "#101014"}, {"accent", "#8fb0ff"}, {"text", ""}}));
  // The page is told whether there is a background and whether it is a video, here from the .mp4
  // name, but not the file's name.
  EXPECT_EQ(j["bg"], (OrderedJson{{"image", true}, {"blur", 4}, {"dim", 50}, {"video", true}}));
  EXPECT_EQ(j["logo"], (OrderedJson{{"custom", true}, {"size", 90}, {"v", 3}}));
  ASSERT_EQ(j["myThemes"].size(), 3u);
  EXPECT_EQ(j["myThemes"][0]["img"], "");  // a video gives no preview picture
  EXPECT_EQ(j["myThemes"][0]["logo"], "logo-3.png");
  EXPECT_EQ(j["myThemes"][1], (OrderedJson{{"id", 2}, {"name", "Image"}, {"bg", "#111111"},
                                           {"accent", "#eeeeee"}, {"text", "#abcdef"},
                                           {"img", "fond-1.jpg"}, {"logo", ""}}));
  EXPECT_EQ(j["myThemes"][2]["img"], "");
  EXPECT_EQ(j["myTheme"], 2);
  EXPECT_EQ(j["myDirty"], my_dirty(s));
  // The previous line ties the flag to my_dirty, and this one fixes its value, so the two cannot
  // both be wrong in the same way unnoticed.
  EXPECT_EQ(j["myDirty"], true);
}

TEST(LookVars, StoredThemeWithThePalettesProperties) {
  Settings s;
  s.theme = "bleu";
  OrderedJson j = look_vars_json(s);
  EXPECT_EQ(j["theme"], "bleu");  // shown as stored
  // A built-in theme gives an empty object, not null or a missing member.
  EXPECT_TRUE(j["vars"].is_object() && j["vars"].empty());

  s.theme = "perso";
  j = look_vars_json(s);
  EXPECT_EQ(j["vars"].size(), 15u);
  EXPECT_EQ(j["vars"]["--text"], "#eceef3");
  EXPECT_EQ(j["vars"].begin().key(), "--accent");  // sorted by name
}

}  // namespace
}  // namespace vesk
