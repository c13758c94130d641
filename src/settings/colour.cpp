/*
 * Reads colour texts into Rgb, writes them back as hex or rgba text, and computes luminance and
 * mixes from the channels. Parsing gives a whole colour or nothing. Luminance undoes the sRGB
 * curve before weighting the channels, while mixing works on the stored values as they are.
 */
#include "settings/colour.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "util/text.h"
#include "util/white_space.h"

namespace vesk {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

float linear(std::uint8_t channel) {
  float v = static_cast<float>(channel) / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

std::uint8_t mix_channel(std::uint8_t a, std::uint8_t b, float t) {
  float fa = static_cast<float>(a);
  // Mixing 10 and 20 at t = 0.25 gives 12.5, stored as 13. A t outside 0..1 can overshoot, so the
  // clamp must come before the narrowing cast.
  float v = std::round((static_cast<float>(b) - fa) * t + fa);
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

std::optional<Rgb> parse_colour(std::string_view text) {
  std::string_view s = trim_white_space(text);
  while (!s.empty() && s.front() == '#') s.remove_prefix(1);
  if (s.size() != 6) return std::nullopt;
  int d[6];
  for (std::size_t i = 0; i < 6; ++i)
    if ((d[i] = hex_value(s[i])) < 0) return std::nullopt;
  return Rgb{static_cast<std::uint8_t>(d[0] * 16 + d[1]), static_cast<std::uint8_t>(d[2] * 16 + d[3]),
             static_cast<std::uint8_t>(d[4] * 16 + d[5])};
}

std::string colour_text(Rgb c) {
  // Exactly "#", six digits and the terminator.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

std::string colour_at_alpha(Rgb c, double alpha) {
  char a[32];
  // to_chars ignores the locale, so the decimal mark stays a point; it writes no terminator, hence
  // the end taken from res.ptr.
  auto res = std::to_chars(a, a + sizeof a, alpha);
  return "rgba(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
         "," + std::string(a, res.ptr) + ")";
}

float luminance(Rgb c) {
  return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

Rgb mix(Rgb a, Rgb b, float t) {
  return {mix_channel(a.r, b.r, t), mix_channel(a.g, b.g, t), mix_channel(a.b, b.b, t)};
}

}  // namespace vesk
