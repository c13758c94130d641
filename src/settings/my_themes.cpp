/*
 * Keeps the user's saved themes: colours plus an optional look, each under a numeric id. my_theme
 * holds the id of the theme in use, 0 for none, and base_look holds the look that was current
 * before custom themes were entered. Saving and applying both copy colours into the custom_ fields
 * and set the theme to "perso"; my_dirty() compares those live values with the saved ones.
 */
#include "settings/my_themes.h"

#include <algorithm>
#include <limits>

#include "settings/look_files.h"
#include "settings/theme_commands.h"
#include "util/text.h"
#include "util/white_space.h"

namespace vesk {

namespace {

bool same_ascii_ci(std::string_view a, std::string_view b) { return ascii_lower(a) == ascii_lower(b); }

}  // namespace

std::string theme_name(std::string_view raw) { return typed_name(raw, kMaxThemeNameChars); }

std::uint32_t take_theme_id(Settings& s) {
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t highest = 0;
  for (const MyTheme& t : s.my_themes) highest = std::max(highest, t.id);
  std::uint32_t id = std::max<std::uint32_t>(s.my_next, 1);
  // An id must not be shared, even if my_next lags behind the list: with themes 3 and 7 and
  // my_next 5, the new id is 8 and my_next becomes 9.
  if (id <= highest) {
    if (highest < kMax) {
      id = highest + 1;
    } else {
      // Every id above is spoken for: the smallest one no theme has.
      id = 1;
      while (find_my_theme(s, id)) ++id;
    }
  }
  // At the maximum, adding one would wrap to 0, the value that means no custom theme.
  s.my_next = id == kMax ? kMax : id + 1;
  return id;
}

MyTheme* find_my_theme(Settings& s, std::uint32_t id) {
  auto it = std::find_if(s.my_themes.begin(), s.my_themes.end(),
                         [&](const MyTheme& t) { return t.id == id; });
  return it == s.my_themes.end() ? nullptr : &*it;
}

const MyTheme* find_my_theme(const Settings& s, std::uint32_t id) {
  // The cast is sound because the other overload only searches the list and writes nothing.
  return find_my_theme(const_cast<Settings&>(s), id);
}

std::uint32_t save_my_theme(Settings& s, std::string_view name, std::string_view word) {
  ThemeColours c = colours_in_force(s);
  std::uint32_t id = take_theme_id(s);
  std::string n = theme_name(name);
  if (n.empty()) n = std::string(word) + " " + std::to_string(id);
  // Recorded only when coming from outside custom themes, so going from one saved theme to another
  // keeps the first look.
  if (s.my_theme == 0) s.base_look = current_look(s);
  s.my_themes.push_back({id, n, c.bg, c.accent, c.text, current_look(s)});
  s.custom_bg = c.bg;
  s.custom_accent = c.accent;
  s.custom_text = c.text;
  s.my_theme = id;
  s.theme = "perso";
  return id;
}

bool apply_my_theme(Settings& s, std::uint32_t id) {
  MyTheme* t = find_my_theme(s, id);
  if (!t) return false;
  // This must run before adopt_look() below, which overwrites the look being remembered.
  if (s.my_theme == 0) s.base_look = current_look(s);
  // A theme saved without a look takes the one given back when custom themes
  // are left, and keeps it from now on.
  if (!t->look) t->look = s.base_look ? *s.base_look : current_look(s);
  s.custom_bg = t->bg;
  s.custom_accent = t->accent;
  s.custom_text = t->text;
  Look look = *t->look;
  adopt_look(s, look);
  s.my_theme = id;
  s.theme = "perso";
  return true;
}

bool update_my_theme(Settings& s, std::uint32_t id) {
  // Only the theme in use can be updated, since the values stored are the live ones.
  if (s.theme != "perso" || id != s.my_theme) return false;
  MyTheme* t = find_my_theme(s, id);
  if (!t) return false;
  t->bg = s.custom_bg;
  t->accent = s.custom_accent;
  t->text = s.custom_text;
  t->look = current_look(s);
  return true;
}

bool rename_my_theme(Settings& s, std::uint32_t id, std::string_view name) {
  MyTheme* t = find_my_theme(s, id);
  std::string n = theme_name(name);
  if (!t || n.empty()) return false;
  t->name = std::move(n);
  return true;
}

std::optional<std::uint32_t> duplicate_my_theme(Settings& s, std::uint32_t id) {
  const MyTheme* t = find_my_theme(s, id);
  if (!t) return std::nullopt;
  MyTheme copy = *t;  // before take_theme_id and push_back move things
  copy.id = take_theme_id(s);
  copy.name = first_chars(to_valid_utf8(copy.name + " 2"), kMaxThemeNameChars);
  s.my_themes.push_back(std::move(copy));
  return s.my_themes.back().id;
}

bool delete_my_theme(Settings& s, std::uint32_t id) {
  auto removed = std::erase_if(s.my_themes, [&](const MyTheme& t) { return t.id == id; });
  if (removed > 0 && s.my_theme == id) {
    // The colours, look and "perso" id stay in place; only the link to the deleted theme and the
    // remembered look go.
    s.my_theme = 0;
    s.base_look.reset();
  }
  return removed > 0;
}

bool my_dirty(const Settings& s) {
  if (s.theme != "perso" || s.my_theme == 0) return false;
  const MyTheme* t = find_my_theme(s, s.my_theme);
  if (!t) return false;
  // Letter case is ignored, so "#FFAA00" and "#ffaa00" count as the same colour.
  if (!same_ascii_ci(s.custom_bg, t->bg) || !same_ascii_ci(s.custom_accent, t->accent) ||
      !same_ascii_ci(s.custom_text, t->text))
    return true;
  // Without a saved look there is nothing more to compare, so colours alone decide.
  if (!t->look) return false;
  const Look& l = *t->look;
  return s.bg_image != l.bg_image || s.logo_image != l.logo_image || s.bg_blur != l.bg_blur ||
         s.bg_dim != l.bg_dim || s.logo_size != l.logo_size;
}

}  // namespace vesk
