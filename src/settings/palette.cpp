/*
 * Turns the stored theme settings into colours and into the look object for the start page.
 * palette_of is the way in: "perso" computes a palette from the personal colours, while another id
 * takes a row of a fixed table. start_look_json builds on that palette and adds the picture
 * addresses, blur, dim and logo size, clamped on the way out. Nothing is cached except the table,
 * so a result reflects the settings passed in at that moment.
 */
#include "settings/palette.h"
#include "util/media_types.h"

#include <algorithm>

namespace vesk {

namespace {

// The narrowing casts keep the low 8 bits of each shift: 0x8fb0ff >> 8 is 0x8fb0, which leaves
// 0xb0 as the green part.
constexpr Rgb hex(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

constexpr Rgb kBlack = hex(0x000000);
constexpr Rgb kWhite = hex(0xffffff);
constexpr Rgb kDefaultBg = hex(0x101014);
constexpr Rgb kDefaultAccent = hex(0x8fb0ff);

// The personal colours' palette. The mixing weights keep text, fields and
// borders readable on any background the user picks.
Palette personal_palette(const Settings& s) {
  // A stored colour that does not parse falls back here, so a bad text in the settings still gives
  // a full palette. The order of these steps matters: light needs bg, the automatic text needs
  // light and accent, and the later mixes need text.
  Rgb bg = parse_colour(s.custom_bg).value_or(kDefaultBg);
  Rgb accent = parse_colour(s.custom_accent).value_or(kDefaultAccent);
  // This one test decides the default text, the direction of the field and panel mixes (white or
  // black) and the palette's dark flag.
  bool light = luminance(bg) >= 0.22f;
  Rgb text = parse_colour(s.custom_text)
                 .value_or(mix(light ? hex(0x161616) : hex(0xf2f2f2), accent, 0.06f));
  Rgb frame = mix(bg, kBlack, light ? 0.06f : 0.22f);
  Rgb tab = mix(bg, text, 0.10f);
  Rgb field = mix(bg, light ? kWhite : kBlack, light ? 0.6f : 0.12f);
  Rgb fieldf = mix(field, text, 0.05f);
  Rgb muted = mix(text, bg, 0.45f);
  Rgb border = mix(bg, text, 0.15f);
  Rgb panel = mix(bg, light ? kWhite : kBlack, light ? 0.35f : 0.10f);
  // Text placed on the accent is chosen from the accent's own luminance, independent of whether
  // the background counts as light.
  Rgb ontext = luminance(accent) > 0.4f ? kBlack : kWhite;

  Palette p{"perso", !light, bg, frame, text, accent, {}, {}};
  p.shell_vars = {
      {"--frame", colour_text(frame)},   {"--bar", colour_text(bg)},
      {"--tab", colour_text(tab)},       {"--field", colour_text(field)},
      {"--fieldf", colour_text(fieldf)}, {"--text", colour_text(text)},
      {"--muted", colour_text(muted)},   {"--accent", colour_text(accent)},
      {"--border", colour_text(border)}, {"--panel", colour_text(panel)},
      {"--hover", colour_at_alpha(text, 0.07)},
      {"--active", colour_at_alpha(text, 0.12)},
      {"--on", colour_text(accent)},     {"--ontext", colour_text(ontext)},
      {"--star", colour_text(accent)},
  };
  // The start page uses its own property names for the same colours: the background is --bg here
  // but --bar in the shell, and the text is --fg rather than --text.
  p.start_vars = {
      {"--bg", colour_text(bg)},         {"--field", colour_text(field)},
      {"--field-focus", colour_text(fieldf)}, {"--fg", colour_text(text)},
      {"--muted", colour_text(muted)},   {"--border", colour_text(border)},
      {"--star", colour_text(accent)},
  };
  return p;
}

}  // namespace

const std::vector<BuiltinTheme>& builtin_themes() {
  // Built on the first call and kept until exit, so references to rows stay valid. "noir" must
  // stay first, because builtin_theme falls back to the front row.
  static const std::vector<BuiltinTheme> themes = {
      {"noir", "Noir", hex(0x000000), hex(0x000000), hex(0xe7e7e7), true, hex(0x000000),
       hex(0xe7e7e7)},
      {"graphite", "Graphite", hex(0x18191b), hex(0x18191b), hex(0xe2e2e2), true, hex(0x18191b),
       hex(0xe2e2e2)},
      {"minuit", "Minuit", hex(0x060a12), hex(0x060a12), hex(0xdbe3f2), true, hex(0x060a12),
       hex(0x8fb0ff)},
      {"rose", "Rose nuit", hex(0x0c0609), hex(0x0c0609), hex(0xf4e1ec), true, hex(0x0c0609),
       hex(0xff9ccf)},
      {"papier", "Papier", hex(0xf5f4f0), hex(0xe7e6e2), hex(0x1b1b1b), false, hex(0xf5f4f0),
       hex(0x1b1b1b)},
  };
  return themes;
}

bool is_builtin_theme(std::string_view id) {
  for (const auto& t : builtin_themes())
    if (t.id == id) return true;
  return false;
}

const BuiltinTheme& builtin_theme(std::string_view id) {
  for (const auto& t : builtin_themes())
    if (t.id == id) return t;
  return builtin_themes().front();
}

Palette builtin_palette(std::string_view id) {
  const BuiltinTheme& t = builtin_theme(id);
  return {std::string(t.id), t.dark, t.page_bg, t.frame, t.caption_text, t.seed_accent, {}, {}};
}

// "perso" has no row in the table, so it must be tested first; otherwise it would fall back to
// "noir". An unknown stored id comes out with "noir" as its theme name too.
Palette palette_of(const Settings& settings) {
  if (settings.theme == "perso") return personal_palette(settings);
  return builtin_palette(settings.theme);
}

Json css_vars_json(const CssVars& vars) {
  // Starting from an explicit object makes an empty list {} rather than null, which is what the
  // built-in themes pass.
  Json j = Json::object();  // std::map underneath: members sorted by name
  for (const auto& [k, v] : vars) j[k] = v;
  return j;
}

// The 64-bit parameter lets the limit apply before narrowing: 4294967301 gives 40, where narrowing
// first would give 5.
std::uint32_t clamp_blur(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, kMaxBgBlur));
}
std::uint32_t clamp_dim(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, kMaxBgDim));
}
// Unlike blur and dim this has a lower bound as well: a missing size read as 0 becomes 32, and 500
// becomes 200.
std::uint32_t clamp_logo_size(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(v, kMinLogoSize, kMaxLogoSize));
}

OrderedJson start_look_json(const Settings& s) {
  Palette p = palette_of(s);
  OrderedJson j;
  j["theme"] = p.theme;
  j["vars"] = css_vars_json(p.start_vars);
  // The version number is part of the address, so a new number makes a new URL and a browser does
  // not reuse the picture cached under the old one.
  j["img"] = s.bg_image.empty() ? "" : "/fond?v=" + std::to_string(s.bg_version);
  j["video"] = is_video_name(s.bg_image);
  j["blur"] = clamp_blur(s.bg_blur);
  j["dim"] = clamp_dim(s.bg_dim);
  j["logo"] = s.logo_image.empty() ? "" : "/logo?v=" + std::to_string(s.logo_version);
  j["logoSize"] = clamp_logo_size(s.logo_size);
  return j;
}

}  // namespace vesk
