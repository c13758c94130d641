/*
 * Applies the two theme commands to the settings in memory and reads the personal colours back as
 * text. The id "perso" decides everywhere: under it the three stored colours count, under a
 * built-in id that theme's seeds do. colours_in_force makes this choice, and apply_custom_command
 * uses it to fill the stored colours before the sent ones go on top.
 */
#include "settings/theme_commands.h"

#include "settings/colour.h"
#include "settings/look_files.h"
#include "settings/palette.h"

namespace vesk {

ThemeColours colours_in_force(const Settings& s) {
  if (s.theme == "perso") return {s.custom_bg, s.custom_accent, s.custom_text};
  const BuiltinTheme& t = builtin_theme(s.theme);
  return {colour_text(t.seed_bg), colour_text(t.seed_accent), ""};
}

ThemeCommandResult apply_theme_command(Settings& s, std::string_view id) {
  ThemeCommandResult r;
  if (id != "perso" && !is_builtin_theme(id)) return r;
  r.known = true;
  s.theme = std::string(id);
  if (s.my_theme == 0) return r;
  // Leaving a custom theme gives back the background and logo it replaced.
  s.my_theme = 0;
  if (s.base_look) {
    adopt_look(s, *s.base_look);
    s.base_look.reset();
  }
  r.ended_custom_theme = true;
  return r;
}

void apply_custom_command(Settings& s, std::optional<std::string_view> bg,
                          std::optional<std::string_view> accent,
                          std::optional<std::string_view> text) {
  if (s.theme != "perso") {
    ThemeColours seed = colours_in_force(s);
    s.custom_bg = seed.bg;
    s.custom_accent = seed.accent;
    s.custom_text.clear();
    s.my_theme = 0;
  }
  if (bg)
    if (auto c = parse_colour(*bg)) s.custom_bg = colour_text(*c);
  if (accent)
    if (auto c = parse_colour(*accent)) s.custom_accent = colour_text(*c);
  if (text) {
    auto c = parse_colour(*text);
    s.custom_text = c ? colour_text(*c) : std::string();
  }
  // Set last, since the test at the top and colours_in_force both need the theme in force before.
  s.theme = "perso";
}

}  // namespace vesk
