#pragma once
// The colours of a look: window frame, views, and the pages' properties.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/types.h"
#include "settings/settings.h"
#include "util/json.h"

namespace vesk {

struct Palette {
  std::string theme;
  bool dark = true;
  Rgb page_bg;
  Rgb frame;
  Rgb caption_text;
  std::vector<std::pair<std::string, std::string>> shell_vars;
  std::vector<std::pair<std::string, std::string>> start_vars;
};

// A built-in theme's palette; an unknown id gives the first theme ("noir").
Palette builtin_palette(std::string_view id);

Palette palette_of(const Settings& settings);

// The look object the start page reads (its veskLook function).
OrderedJson start_look_json(const Settings& settings);

std::string colour_text(Rgb c);  // "#rrggbb"

}  // namespace vesk
