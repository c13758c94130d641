#pragma once
// The "theme" and "custom" commands on the settings alone. The caller then
// restyles (apply_look), saves and cleans as each result says.
#include <optional>
#include <string_view>

#include "settings/settings.h"

namespace vesk {

struct ThemeCommandResult {
  bool known = false;               // id was "perso" or a built-in id; theme set
  bool ended_custom_theme = false;  // a custom theme was in force and ended
};

// theme {id}. Whatever the result: apply_look(save: true). When
// ended_custom_theme: clean_look_files afterwards (the custom theme's
// background and logo may be unused now that base_look is back).
ThemeCommandResult apply_theme_command(Settings& settings, std::string_view id);

// custom {bg, accent, text}: each argument is the text sent, or nullopt when
// it was missing or not a text. Coming from a built-in theme, the theme's seed
// colours are taken over first. An invalid colour changes nothing; a text
// colour that is not a colour (the empty text included) means automatic.
// The caller then: apply_look(save: commit), commit being true unless the
// message carried the boolean false.
void apply_custom_command(Settings& settings, std::optional<std::string_view> bg,
                          std::optional<std::string_view> accent,
                          std::optional<std::string_view> text);

// The three personal colours as a custom theme would take them now: the
// stored ones under "perso", the built-in theme's seeds otherwise.
struct ThemeColours {
  std::string bg, accent, text;
};
ThemeColours colours_in_force(const Settings& settings);

}  // namespace vesk
