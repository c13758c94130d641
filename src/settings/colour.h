#pragma once
// Colours as the looks store and compute them: "#rrggbb" texts, relative
// luminance and channel mixing.
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace vesk {

// White space around, and any number of leading "#", are accepted; the rest
// must be exactly six hexadecimal digits.
std::optional<Rgb> parse_colour(std::string_view text);

std::string colour_text(Rgb c);  // "#rrggbb", lower case

// "rgba(r,g,b,alpha)" with the alpha in its shortest decimal form.
std::string colour_at_alpha(Rgb c, double alpha);

// Relative luminance, computed in single precision so that the light/dark
// decision near its threshold never depends on the compiler's choice.
float luminance(Rgb c);

// Per channel round((b - a) * t + a), halves away from zero, within 0..255.
Rgb mix(Rgb a, Rgb b, float t);

}  // namespace vesk
