// Colours, luminance, the built-in themes and the personal palette.
#include <gtest/gtest.h>

#include <map>

#include "settings/colour.h"
#include "settings/palette.h"
#include "util/media_types.h"

namespace vesk {
namespace {

// Turns the ordered property list into a map so that a test can look a colour up by name. The
// list's order is lost on the way, so a test that cares about order has to read the CssVars
// itself.
std::map<std::string, std::string> as_map(const CssVars& vars) {
  return {vars.begin(), vars.end()};
}

TEST(ParseColour, AcceptsOnlySixHexDigitsAfterHashesAndSpace) {
  struct Case { const char* text; std::optional<Rgb> want; };
  // Space is dropped only at the outer ends, and hashes only in front of the digits. In "# 00ff00"
  // the space sits behind the hash, so it stays and the text is refused. What is left must be
  // exactly six hex digits: three-digit short forms and seven digits both give nullopt.
  const Case cases[] = {
      {"#8fb0ff", Rgb{0x8f, 0xb0, 0xff}},
      {"8FB0FF", Rgb{0x8f, 0xb0, 0xff}},
      {"  ##00ff00 ", Rgb{0, 0xff, 0}},
      {"\xc2\xa0#000000\t", Rgb{0, 0, 0}},  // no-break space counts as space
      {"#0f0", std::nullopt},
      {"#00ff0g", std::nullopt},
      {"#00ff000", std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"# 00ff00", std::nullopt},
      {"rgb(0,0,0)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_colour(c.text), c.want) << c.text;
}

TEST(ColourText, LowerCaseAndAlphaInShortestForm) {
  // The channel 0x0C must keep its leading zero. Written as "c" it would leave five digits, which
  // parse_colour refuses.
  EXPECT_EQ(colour_text({0xAB, 0x0C, 0xFF}), "#ab0cff");
  EXPECT_EQ(colour_at_alpha({242, 242, 242}, 0.07), "rgba(242,242,242,0.07)");
  EXPECT_EQ(colour_at_alpha({1, 2, 3}, 0.12), "rgba(1,2,3,0.12)");
}

TEST(Luminance, EdgesAndTheLightThreshold) {
  // Black can be compared exactly because 0 divided by 12.92 is exactly 0; the other values pass
  // through float arithmetic and need a tolerance.
  EXPECT_EQ(luminance({0, 0, 0}), 0.0f);
  EXPECT_NEAR(luminance({255, 255, 255}), 1.0f, 1e-6);
  // The linear segment ends at 0.04045 (channel 10 is below, 11 above).
  EXPECT_NEAR(luminance({10, 10, 10}), 10.0f / 255.0f / 12.92f, 1e-7);
  // With the standard weights 0.2126, 0.7152 and 0.0722, the linear channels are about 0.275,
  // 0.434 and 1, so the sum is 0.058 + 0.311 + 0.072 = 0.441.
  EXPECT_NEAR(luminance({0x8f, 0xb0, 0xff}), 0.44f, 0.01f);
  // Grey 0x82 is the darkest grey that counts as light (L >= 0.22).
  EXPECT_LT(luminance({0x81, 0x81, 0x81}), 0.22f);
  // For a grey the luminance is simply the linear value of its channel: 129 gives about 0.2195 and
  // 130 about 0.2232. The threshold 0.22 falls between these neighbours, and the #818181 and
  // #828282 rows of the personal palette test depend on that.
  EXPECT_GE(luminance({0x82, 0x82, 0x82}), 0.22f);
}

TEST(Mix, RoundsHalvesAwayFromZeroWithinRange) {
  EXPECT_EQ(mix({0, 0, 0}, {255, 255, 255}, 0.5f), (Rgb{128, 128, 128}));  // 127.5 -> 128
  EXPECT_EQ(mix({10, 20, 30}, {0, 0, 0}, 0.0f), (Rgb{10, 20, 30}));
  EXPECT_EQ(mix({10, 20, 30}, {200, 100, 0}, 1.0f), (Rgb{200, 100, 0}));
  // A weight of 2 overshoots both ways: red goes to 0 + 2 * 255 = 510 and ends at 255, green goes
  // to 255 - 2 * 255 = -255 and ends at 0.
  EXPECT_EQ(mix({0, 255, 0}, {255, 0, 255}, 2.0f), (Rgb{255, 0, 255}));  // limited to 0..255
}

TEST(IsVideoName, ByLastExtensionIgnoringCase) {
  // The bare name "mp4" counts as a video: with no dot in it, the whole name is taken as the
  // extension.
  for (const char* yes : {"clip.MP4", "a.m4v", "fond-2.webm", "x.mov", "y.ogv", "z.mkv", "mp4"})
    EXPECT_TRUE(is_video_name(yes)) << yes;
  // Only the text after the last dot decides, so "clip.mp4.jpg" is a picture, and "clip." has an
  // empty extension that matches nothing.
  for (const char* no : {"", "fond-1.png", "mp4.png", "clip.mp4.jpg", "clip.mp", "clip."})
    EXPECT_FALSE(is_video_name(no)) << no;
}

TEST(BuiltinThemes, TableInPanelOrderWithSeeds) {
  const auto& t = builtin_themes();
  // The size is asserted, not just expected, because the lines below index up to t[4] and would
  // read past the end of a shorter table.
  ASSERT_EQ(t.size(), 5u);
  const char* ids[] = {"noir", "graphite", "minuit", "rose", "papier"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(t[i].id, ids[i]);
  EXPECT_EQ(t[3].name, "Rose nuit");
  EXPECT_FALSE(t[4].dark);
  EXPECT_EQ(colour_text(t[4].frame), "#e7e6e2");
  EXPECT_EQ(colour_text(t[4].page_bg), "#f5f4f0");
  EXPECT_EQ(colour_text(t[2].seed_accent), "#8fb0ff");
}

TEST(PaletteOf, BuiltinAndUnknownIds) {
  Settings s;
  s.theme = "papier";
  Palette p = palette_of(s);
  EXPECT_EQ(p.theme, "papier");
  EXPECT_FALSE(p.dark);
  EXPECT_EQ(colour_text(p.caption_text), "#1b1b1b");
  // This built-in theme hands out no property overrides; the two lists are filled when the theme
  // is "perso".
  EXPECT_TRUE(p.shell_vars.empty());
  EXPECT_TRUE(p.start_vars.empty());

  s.theme = "bleu";  // edited by hand
  p = palette_of(s);
  // The palette reports the id it really used, not the stored one, so a caller never sees an id
  // that has no colours.
  EXPECT_EQ(p.theme, "noir");
  EXPECT_TRUE(p.dark);
  EXPECT_EQ(colour_text(p.frame), "#000000");
  // The start page's JSON has to make the same fallback as palette_of, or the page and the window
  // would show different themes.
  EXPECT_EQ(start_look_json(s)["theme"], "noir");
}

// The personal palette's worked examples, every computed colour.
TEST(PaletteOf, PersonalColoursWorkedExamples) {
  struct Case {
    const char* bg;
    const char* accent;
    const char* text;
    bool dark;
    std::map<std::string, std::string> shell;  // the members checked
  };
  // Some members follow from others and must change together. --hover and --active are the text
  // colour at alpha 0.07 and 0.12: #eceef3 is 236,238,243 in decimal. --ontext is black or white
  // depending on the accent: black on #8fb0ff, white on #000080. An empty text colour means
  // automatic, so it follows the background: light on dark, dark on light.
  const Case cases[] = {
      {"#101014", "#8fb0ff", "", true,
       {{"--text", "#eceef3"}, {"--frame", "#0c0c10"}, {"--tab", "#26262a"},
        {"--field", "#0e0e12"}, {"--fieldf", "#19191d"}, {"--muted", "#898a8f"},
        {"--border", "#313135"}, {"--panel", "#0e0e12"},
        {"--hover", "rgba(236,238,243,0.07)"}, {"--active", "rgba(236,238,243,0.12)"},
        {"--ontext", "#000000"}, {"--bar", "#101014"}, {"--accent", "#8fb0ff"},
        {"--on", "#8fb0ff"}, {"--star", "#8fb0ff"}}},
      {"#ffffff", "#8fb0ff", "", false,
       {{"--text", "#1d1f24"}, {"--frame", "#f0f0f0"}, {"--tab", "#e8e9e9"},
        {"--field", "#ffffff"}, {"--fieldf", "#f4f4f4"}, {"--muted", "#838487"},
        {"--border", "#ddddde"}, {"--panel", "#ffffff"}}},
      // Invalid stored colours fall back; an invalid text colour is automatic.
      {"nonsense", "#12345", "#zzzzzz", true,
       {{"--bar", "#101014"}, {"--accent", "#8fb0ff"}, {"--text", "#eceef3"}}},
      // A chosen text colour is used as it is; a dark accent takes white on it.
      {"#202020", "#000080", "#ABCDEF", true,
       {{"--text", "#abcdef"}, {"--ontext", "#ffffff"}, {"--hover", "rgba(171,205,239,0.07)"}}},
      // Either side of the light threshold: the text colour flips.
      {"#818181", "#000000", "", true, {{"--text", "#e3e3e3"}, {"--ontext", "#ffffff"}}},
      {"#828282", "#000000", "", false, {{"--text", "#151515"}, {"--frame", "#7a7a7a"}}},
  };
  for (const auto& c : cases) {
    Settings s;
    s.theme = "perso";
    // A row without expected members would let the loop over c.shell pass without checking
    // anything.
    ASSERT_FALSE(c.shell.empty());
    s.custom_bg = c.bg;
    s.custom_accent = c.accent;
    s.custom_text = c.text;
    Palette p = palette_of(s);
    SCOPED_TRACE(c.bg);
    EXPECT_EQ(p.theme, "perso");
    EXPECT_EQ(p.dark, c.dark);
    auto shell = as_map(p.shell_vars);
    // A property missing from the palette reads as an empty string here, so it fails the
    // comparison under its own name instead of stopping the test.
    for (const auto& [k, v] : c.shell) EXPECT_EQ(shell[k], v) << k;
    // The same three colours are also given as Rgb values for use outside the CSS, and they must
    // match the properties exactly or the parts drawn from each would differ visibly.
    EXPECT_EQ(colour_text(p.page_bg), shell["--bar"]);
    EXPECT_EQ(colour_text(p.frame), shell["--frame"]);
    EXPECT_EQ(colour_text(p.caption_text), shell["--text"]);
  }
}

TEST(PaletteOf, PersonalPropertyNamesInOrder) {
  Settings s;
  s.theme = "perso";
  Palette p = palette_of(s);
  std::vector<std::string> shell, start;
  for (const auto& [k, v] : p.shell_vars) shell.push_back(k);
  for (const auto& [k, v] : p.start_vars) start.push_back(k);
  // The names are taken from the lists themselves, because as_map would sort them and hide a
  // change of order.
  EXPECT_EQ(shell, (std::vector<std::string>{"--frame", "--bar", "--tab", "--field", "--fieldf",
                                             "--text", "--muted", "--accent", "--border",
                                             "--panel", "--hover", "--active", "--on", "--ontext",
                                             "--star"}));
  EXPECT_EQ(start, (std::vector<std::string>{"--bg", "--field", "--field-focus", "--fg", "--muted",
                                             "--border", "--star"}));
  auto sv = as_map(p.start_vars);
  auto sh = as_map(p.shell_vars);
  // The shell and the start page use different names for the same colour: --fieldf is
  // --field-focus there, and --text is --fg.
  EXPECT_EQ(sv["--field-focus"], sh["--fieldf"]);
  EXPECT_EQ(sv["--fg"], sh["--text"]);
  EXPECT_EQ(sv["--bg"], "#101014");
}

TEST(StartLookJson, MembersAndRanges) {
  Settings s;
  s.theme = "perso";
  s.bg_image = "fond-3.MOV";
  s.bg_version = 7;
  // These values are set directly, without passing through the settings file, so the ranges
  // checked below must be applied by start_look_json itself: blur 400 becomes 40, dim 99 becomes
  // 85 and logo size 20 becomes 32.
  s.bg_blur = 400;
  s.bg_dim = 99;
  s.logo_image = "logo-2.png";
  s.logo_version = 5;
  s.logo_size = 20;
  OrderedJson j = start_look_json(s);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"theme", "vars", "img", "video", "blur", "dim", "logo",
                                            "logoSize"}));
  // The address carries the version, not the file name, so the page gets a new address whenever
  // the version moves.
  EXPECT_EQ(j["img"], "/fond?v=7");
  EXPECT_EQ(j["video"], true);
  EXPECT_EQ(j["blur"], 40);
  EXPECT_EQ(j["dim"], 85);
  EXPECT_EQ(j["logo"], "/logo?v=5");
  EXPECT_EQ(j["logoSize"], 32);
  // Properties as one object sorted by name.
  std::vector<std::string> vars;
  for (const auto& [k, v] : j["vars"].items()) vars.push_back(k);
  // The order differs from the start_vars list, where --fg comes after --field-focus and --border
  // after --muted.
  EXPECT_EQ(vars, (std::vector<std::string>{"--bg", "--border", "--fg", "--field", "--field-focus",
                                            "--muted", "--star"}));

  Settings d;  // defaults: nothing to show
  OrderedJson e = start_look_json(d);
  EXPECT_EQ(e["img"], "");
  EXPECT_EQ(e["logo"], "");
  EXPECT_EQ(e["video"], false);
  // With no overrides the member is still an empty object, not null or absent, so a reader can
  // walk it without a special case.
  EXPECT_TRUE(e["vars"].is_object() && e["vars"].empty());
  EXPECT_EQ(e["logoSize"], 84);
}

}  // namespace
}  // namespace vesk
