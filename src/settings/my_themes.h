#pragma once
// Saved custom themes: named personal colours with a background and a logo.
// Each function changes the settings alone and says what the caller does next
// (apply_look, save, clean_look_files, push the panel).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace vesk {

inline constexpr std::size_t kMaxThemeNameChars = 40;

// Trimmed of white space at both ends, then cut to its first 40 characters
// (characters, not bytes; invalid UTF-8 is replaced first).
std::string theme_name(std::string_view raw);

// The id the next saved or duplicated theme gets, and my_next moved past it.
// A stored 0 counts as 1; an id some theme already has (a hand-edited file
// whose my_next fell behind) is never handed out again.
std::uint32_t take_theme_id(Settings& settings);

MyTheme* find_my_theme(Settings& settings, std::uint32_t id);
const MyTheme* find_my_theme(const Settings& settings, std::uint32_t id);

// mytheme.save {name}: saves the colours in force with the current look and
// applies the new theme. word is the translation of "Thème", used for an empty
// name ("Thème 3"). Returns the new id. Then: apply_look(save: true).
std::uint32_t save_my_theme(Settings& settings, std::string_view name, std::string_view word);

// mytheme.apply {id}: false when no theme has this id (nothing to do).
// Otherwise: apply_look(save: true), then clean_look_files.
bool apply_my_theme(Settings& settings, std::uint32_t id);

// mytheme.update {id}: only for the applied theme under "perso". true: save,
// clean_look_files, push the panel; false: nothing.
bool update_my_theme(Settings& settings, std::uint32_t id);

// mytheme.rename {id, name}: true when the theme took the name. Either way
// the caller saves and pushes the panel.
bool rename_my_theme(Settings& settings, std::uint32_t id, std::string_view name);

// mytheme.dup {id}: the copy's id, not applied. Then: save, push the panel.
std::optional<std::uint32_t> duplicate_my_theme(Settings& settings, std::uint32_t id);

// mytheme.del {id}: removes every theme with this id; deleting the applied
// one keeps its colours and look on screen under "perso". Returns whether a
// theme was removed. Either way: save, clean_look_files, push the panel.
bool delete_my_theme(Settings& settings, std::uint32_t id);

// The panel's modified flag (myDirty): the applied theme's colours or look
// differ from what is in force.
bool my_dirty(const Settings& settings);

}  // namespace vesk
