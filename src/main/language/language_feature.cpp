/*
 * Stores the chosen interface language and gives the panel the current choice with the list to
 * choose from.
 */
#include "main/language/language_feature.h"

#include "main/views/views.h"
#include "settings/i18n/language.h"
#include "settings/i18n/locale_pack.h"
#include "settings/settings_file.h"

namespace vesk {

namespace {

void cmd_lang(AppState& s, const IpcMessage& m) {
  std::string id = text_arg(m.body, "id");
  // A missing or unknown id stores an empty string, so an unrecognised code is never saved.
  s.settings.lang = is_known_language(id) ? id : "";
  save_settings(s);
  rebuild_bar_for_language(s);
}

void panel_section(AppState& s, OrderedJson& j) {
  j["lang"] = s.settings.lang;
  OrderedJson langs = OrderedJson::array();
  // Each entry is a two-element array, code first, then name.
  for (const auto& [code, name] : locale_pack().langs) langs.push_back({code, name});
  j["langs"] = std::move(langs);
}

constexpr Command kCommands[] = {{"lang", cmd_lang}};

}  // namespace

const Feature& language_feature() {
  static constexpr Feature f{.commands = kCommands, .panel = panel_section};
  return f;
}

}  // namespace vesk
