#include "settings/palette.h"

#include <algorithm>
#include <cstdio>

#include "util/text.h"

namespace vesk {

namespace {

struct BuiltinTheme {
  std::string_view id;
  Rgb page_bg, frame, caption_text;
  bool dark;
};

constexpr BuiltinTheme kThemes[] = {
    {"noir", {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0xe7, 0xe7, 0xe7}, true},
    {"graphite", {0x18, 0x19, 0x1b}, {0x18, 0x19, 0x1b}, {0xe2, 0xe2, 0xe2}, true},
    {"minuit", {0x06, 0x0a, 0x12}, {0x06, 0x0a, 0x12}, {0xdb, 0xe3, 0xf2}, true},
    {"rose", {0x0c, 0x06, 0x09}, {0x0c, 0x06, 0x09}, {0xf4, 0xe1, 0xec}, true},
    {"papier", {0xf5, 0xf4, 0xf0}, {0xe7, 0xe6, 0xe2}, {0x1b, 0x1b, 0x1b}, false},
};

bool is_video_name(std::string_view name) {
  auto dot = name.rfind('.');
  std::string ext = ascii_lower(dot == std::string_view::npos ? name : name.substr(dot + 1));
  return ext == "mp4" || ext == "m4v" || ext == "webm" || ext == "mov" || ext == "ogv" ||
         ext == "mkv";
}

}  // namespace

Palette builtin_palette(std::string_view id) {
  const BuiltinTheme* t = &kThemes[0];
  for (const auto& row : kThemes)
    if (row.id == id) t = &row;
  return {std::string(t->id), t->dark, t->page_bg, t->frame, t->caption_text, {}, {}};
}

Palette palette_of(const Settings& settings) { return builtin_palette(settings.theme); }

OrderedJson start_look_json(const Settings& s) {
  Palette p = palette_of(s);
  OrderedJson vars = OrderedJson::object();
  for (const auto& [k, v] : p.start_vars) vars[k] = v;
  OrderedJson j;
  j["theme"] = p.theme;
  j["vars"] = vars;
  j["img"] = s.bg_image.empty() ? "" : "/fond?v=" + std::to_string(s.bg_version);
  j["video"] = is_video_name(s.bg_image);
  j["blur"] = std::min<std::uint32_t>(s.bg_blur, 40);
  j["dim"] = std::min<std::uint32_t>(s.bg_dim, 85);
  j["logo"] = s.logo_image.empty() ? "" : "/logo?v=" + std::to_string(s.logo_version);
  j["logoSize"] = std::clamp<std::uint32_t>(s.logo_size, 32, 200);
  return j;
}

std::string colour_text(Rgb c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

}  // namespace vesk
