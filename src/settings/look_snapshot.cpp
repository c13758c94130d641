/*
 * Builds the JSON the shell page draws the look from, reading the settings without changing them.
 * look_vars_json() gives the theme id and the colours worked out by palette_of(), while
 * appearance_snapshot_json() gathers the built-in themes, custom colours, background, logo and
 * saved themes. Members are written in a fixed order, which the ordered JSON type keeps.
 */
#include "settings/look_snapshot.h"

#include "settings/colour.h"
#include "settings/my_themes.h"
#include "settings/palette.h"
#include "util/media_types.h"

namespace vesk {

OrderedJson look_vars_json(const Settings& s) {
  OrderedJson j = OrderedJson::object();
  j["theme"] = s.theme;
  j["vars"] = css_vars_json(palette_of(s).shell_vars);
  return j;
}

OrderedJson appearance_snapshot_json(const Settings& s) {
  OrderedJson j = OrderedJson::object();

  OrderedJson themes = OrderedJson::array();
  for (const BuiltinTheme& t : builtin_themes())
    themes.push_back(OrderedJson{{"id", t.id}, {"name", t.name}});
  j["themes"] = std::move(themes);

  j["custom"] = OrderedJson{{"bg", s.custom_bg}, {"accent", s.custom_accent}, {"text", s.custom_text}};
  // The page learns only whether a background is set and whether it is a video; the file name is
  // not sent here.
  j["bg"] = OrderedJson{{"image", !s.bg_image.empty()},
                        {"blur", s.bg_blur},
                        {"dim", s.bg_dim},
                        {"video", is_video_name(s.bg_image)}};
  j["logo"] = OrderedJson{{"custom", !s.logo_image.empty()}, {"size", s.logo_size}, {"v", s.logo_version}};

  OrderedJson mine = OrderedJson::array();
  for (const MyTheme& t : s.my_themes) {
    std::string img, logo;
    if (t.look) {
      // Both names stay empty for a theme saved without a look.
      if (!is_video_name(t.look->bg_image)) img = t.look->bg_image;
      logo = t.look->logo_image;
    }
    mine.push_back(OrderedJson{{"id", t.id},
                               {"name", t.name},
                               {"bg", t.bg},
                               {"accent", t.accent},
                               {"text", t.text},
                               {"img", img},
                               {"logo", logo}});
  }
  j["myThemes"] = std::move(mine);
  j["myTheme"] = s.my_theme;
  j["myDirty"] = my_dirty(s);
  return j;
}

}  // namespace vesk
