#pragma once
// The colours of a look: the built-in themes, the palette computed from the
// personal colours, and the look object of the start page.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/types.h"
#include "settings/colour.h"
#include "settings/settings.h"
#include "util/json.h"

namespace vesk {

using CssVars = std::vector<std::pair<std::string, std::string>>;

struct Palette {
  std::string theme;  // a built-in id, or "perso"
  bool dark = true;
  Rgb page_bg;
  Rgb frame;
  Rgb caption_text;
  Rgb accent;          // buttons and marks drawn outside the shell's style sheet
  CssVars shell_vars;  // empty for a built-in theme (the pages carry those)
  CssVars start_vars;  // likewise
};

struct BuiltinTheme {
  std::string_view id;
  std::string_view name;  // French; the page translates it
  Rgb page_bg, frame, caption_text;
  bool dark;
  Rgb seed_bg, seed_accent;  // personal colours taken over from this theme
};

// The five built-in themes, in the order the panel lists them.
const std::vector<BuiltinTheme>& builtin_themes();
bool is_builtin_theme(std::string_view id);
// The row of this id, or the first row ("noir") when there is none.
const BuiltinTheme& builtin_theme(std::string_view id);

// A built-in theme's palette; an unknown id gives the first theme ("noir").
Palette builtin_palette(std::string_view id);

// Recomputed whenever needed; never stored.
Palette palette_of(const Settings& settings);

// Properties as one JSON object, members sorted by name.
Json css_vars_json(const CssVars& vars);

// The look object the start page reads (its veskLook function).
OrderedJson start_look_json(const Settings& settings);

// The blur, dim and logo size the pages may be given, whatever is stored.
std::uint32_t clamp_blur(std::uint64_t v);
std::uint32_t clamp_dim(std::uint64_t v);
std::uint32_t clamp_logo_size(std::uint64_t v);

}  // namespace vesk
