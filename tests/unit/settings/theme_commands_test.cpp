// The theme and custom commands, and the background and logo values they
// and the sliders change.
#include <gtest/gtest.h>

#include "look_test_support.h"
#include "settings/look_commands.h"
#include "settings/theme_commands.h"

namespace vesk {
namespace {

using std::nullopt;

TEST(ThemeCommand, OnlyKnownIdsChangeTheTheme) {
  struct Case { const char* id; bool known; const char* theme; };
  // Ids are compared exactly: "Noir" with a capital is unknown although "noir" exists.
  const Case cases[] = {
      {"papier", true, "papier"}, {"perso", true, "perso"}, {"rose", true, "rose"},
      {"bleu", false, "minuit"},  {"", false, "minuit"},    {"Noir", false, "minuit"},
  };
  for (const auto& c : cases) {
    Settings s;
    s.theme = "minuit";
    Settings before = s;
    ThemeCommandResult r = apply_theme_command(s, c.id);
    EXPECT_EQ(r.known, c.known) << c.id;
    EXPECT_FALSE(r.ended_custom_theme);
    EXPECT_EQ(s.theme, c.theme) << c.id;
    if (!c.known) {
      // The whole Settings value is compared, so an unknown id may not touch any other member
      // either.
      EXPECT_EQ(s, before) << c.id;
    }
  }
}

TEST(ThemeCommand, LeavingACustomThemeGivesBackTheLookItReplaced) {
  Settings s;
  s.theme = "perso";
  s.my_theme = 2;
  s.bg_image = "fond-3.png";
  s.bg_version = 3;
  s.logo_image = "logo-1.png";
  s.logo_version = 1;
  // base_look is the look to return to. Its blur, dim and logo size are out of range on purpose,
  // and its logo has the same name as the current one while its background differs.
  s.base_look = Look{"fond-1.jpg", 500, 99, "logo-1.png", 10};
  ThemeCommandResult r = apply_theme_command(s, "noir");
  EXPECT_TRUE(r.ended_custom_theme);
  EXPECT_EQ(s.theme, "noir");
  EXPECT_EQ(s.my_theme, 0u);
  EXPECT_FALSE(s.base_look.has_value());
  EXPECT_EQ(s.bg_image, "fond-1.jpg");
  EXPECT_EQ(s.bg_version, 4u);     // the name changed
  EXPECT_EQ(s.logo_version, 1u);   // the same logo: no new version
  EXPECT_EQ(s.bg_blur, 40u);       // ranges applied on the way in
  EXPECT_EQ(s.bg_dim, 85u);
  EXPECT_EQ(s.logo_size, 32u);

  // "perso" from a custom theme keeps its colours but ends it.
  Settings p;
  p.theme = "perso";
  p.custom_bg = "#123456";
  p.my_theme = 5;
  r = apply_theme_command(p, "perso");
  // Whether a custom theme ended depends on my_theme being set, not on the theme id changing: it
  // is "perso" before and after. There is no base_look here, so there is no look to give back.
  EXPECT_TRUE(r.ended_custom_theme);
  EXPECT_EQ(p.custom_bg, "#123456");
  EXPECT_EQ(p.my_theme, 0u);
  EXPECT_EQ(p.theme, "perso");
}

TEST(CustomCommand, FromABuiltinThemeStartsFromItsSeedColours) {
  Settings s;
  s.theme = "minuit";
  s.custom_bg = "#999999";
  s.custom_text = "#111111";
  apply_custom_command(s, nullopt, "#FFAA00", nullopt);
  // The old #999999 must not reappear: coming from a built-in theme, the personal colours are
  // first reset to that theme's seeds, the text colour to automatic, and only then is the given
  // accent applied.
  EXPECT_EQ(s.custom_bg, "#060a12");
  EXPECT_EQ(s.custom_accent, "#ffaa00");
  EXPECT_EQ(s.custom_text, "");
  EXPECT_EQ(s.theme, "perso");

  Settings u;
  u.theme = "bleu";  // unknown: the seeds of noir
  apply_custom_command(u, nullopt, nullopt, nullopt);
  EXPECT_EQ(u.custom_bg, "#000000");
  EXPECT_EQ(u.custom_accent, "#e7e7e7");
  EXPECT_EQ(u.theme, "perso");
}

TEST(CustomCommand, ColourArgumentsChangeOnlyWhenValid) {
  struct Case {
    // nullopt means the argument was not given and the stored colour stays; an empty string was
    // given and is judged like any other text.
    std::optional<std::string_view> bg, accent, text;
    const char* want_bg;
    const char* want_accent;
    const char* want_text;
  };
  // An invalid background or accent is ignored and the stored colour stays, while an empty or
  // invalid text colour switches to automatic, because only the text has such a state.
  const Case cases[] = {
      {"  ##00ff00 ", nullopt, nullopt, "#00ff00", "#8fb0ff", "#abcdef"},
      {"#0f0", "#00ff0g", nullopt, "#101014", "#8fb0ff", "#abcdef"},
      {"", "ABCDEF", nullopt, "#101014", "#abcdef", "#abcdef"},
      {nullopt, nullopt, "", "#101014", "#8fb0ff", ""},         // automatic
      {nullopt, nullopt, "#0f0", "#101014", "#8fb0ff", ""},     // not a colour: automatic
      {nullopt, nullopt, "#FEDCBA", "#101014", "#8fb0ff", "#fedcba"},
  };
  for (const auto& c : cases) {
    Settings s;
    // Starting from "perso" avoids the reset to seed colours, so the expected values show the
    // effect of the arguments alone.
    s.theme = "perso";
    s.custom_text = "#abcdef";
    apply_custom_command(s, c.bg, c.accent, c.text);
    EXPECT_EQ(s.custom_bg, c.want_bg);
    EXPECT_EQ(s.custom_accent, c.want_accent);
    EXPECT_EQ(s.custom_text, c.want_text);
  }
}

TEST(CustomCommand, KeepsAnAppliedCustomThemeUnderPerso) {
  Settings s;
  s.theme = "perso";
  s.my_theme = 3;
  apply_custom_command(s, "#000000", nullopt, nullopt);
  EXPECT_EQ(s.my_theme, 3u);  // now modified, not ended
}

TEST(LookSliders, ClampToTheirRanges) {
  struct Case {
    std::optional<std::uint64_t> blur, dim, size;
    std::uint32_t want_blur, want_dim, want_size;
  };
  // Where an argument is nullopt the expected value is the default: blur 0, dim 25, size 84. The
  // upper limits are 40, 85 and 200, and only the size has a lower limit above zero, so 10 becomes
  // 32 while 33 stays.
  const Case cases[] = {
      {100, nullopt, nullopt, 40, 25, 84},
      {nullopt, 90, nullopt, 0, 85, 84},
      {40, 85, 200, 40, 85, 200},
      {0, 0, 10, 0, 0, 32},
      {nullopt, nullopt, 33, 0, 25, 33},
      {nullopt, nullopt, 500, 0, 25, 200},
      {nullopt, nullopt, 32, 0, 25, 32},
      {UINT64_MAX, UINT64_MAX, UINT64_MAX, 40, 85, 200},
  };
  for (const auto& c : cases) {
    Settings s;
    apply_bgfx(s, c.blur, c.dim);
    apply_logo_size(s, c.size);
    EXPECT_EQ(s.bg_blur, c.want_blur);
    EXPECT_EQ(s.bg_dim, c.want_dim);
    EXPECT_EQ(s.logo_size, c.want_size);
  }
}

TEST(LookFileResults, ClearingAndCopiesMoveTheVersions) {
  Settings s;
  s.bg_version = 3;
  // The argument is the outcome of a copy done elsewhere: either the new file's name or the reason
  // it failed.
  LookFileOutcome o = background_copied(s, std::string("fond-5.jpg"));
  EXPECT_TRUE(o.changed);
  EXPECT_EQ(o.toast, "Image de fond appliquée");
  EXPECT_EQ(s.bg_image, "fond-5.jpg");
  EXPECT_EQ(s.bg_version, 4u);

  o = background_copied(s, std::string("fond-6.WEBM"));
  // The wording follows the file's extension, whatever its case, so .WEBM is announced as a video.
  EXPECT_EQ(o.toast, "Vidéo de fond appliquée");
  EXPECT_EQ(s.bg_version, 5u);

  Settings before = s;
  o = background_copied(s, std::unexpected<std::string>("No such file or directory"));
  EXPECT_FALSE(o.changed);
  EXPECT_EQ(o.toast, "Fichier impossible à copier : No such file or directory");
  EXPECT_EQ(s, before);  // the previous background stays

  o = logo_copied(s, std::unexpected<std::string>("le fichier est vide"));
  EXPECT_EQ(o.toast, "Image impossible à copier : le fichier est vide");
  EXPECT_EQ(s, before);
  o = logo_copied(s, std::string("logo-1.svg"));
  EXPECT_EQ(o.toast, "Logo changé");
  // The first logo moves its version from 0 to 1; the failed copy before it did not count.
  EXPECT_EQ(s.logo_version, 1u);

  clear_background(s);
  clear_logo(s);
  EXPECT_EQ(s.bg_image, "");
  EXPECT_EQ(s.logo_image, "");
  // Clearing also moves the version, from 5 to 6, so that a page holding the old address notices
  // that the picture has gone.
  EXPECT_EQ(s.bg_version, 6u);
  EXPECT_EQ(s.logo_version, 2u);
}

}  // namespace
}  // namespace vesk
