/*
 * Translates in two steps: the French text gives a position in key_index, and the language's table
 * holds the translation at that position. A miss at either step hands back the text itself. The
 * active code is the only state changed here, guarded by active_mutex; while it is unset or empty,
 * each call works the language out again from the environment.
 */
#include "settings/i18n/language.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "settings/i18n/locale_pack.h"

namespace vesk {
namespace {

// Read by any thread that translates (workers included), written rarely.
std::shared_mutex active_mutex;
std::optional<std::string> active_code;

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string translate_in(const LocalePack& pack, std::string_view code, std::string_view text) {
  auto key = pack.key_index.find(std::string(text));
  if (key == pack.key_index.end()) return std::string(text);
  auto table = pack.tables.find(std::string(code));
  if (table == pack.tables.end()) return std::string(text);
  const auto& k = table->second.k;
  // A table shorter than the index, or an empty entry, counts as untranslated.
  if (key->second >= k.size() || k[key->second].empty()) return std::string(text);
  return k[key->second];
}

std::string translate_to(std::string_view code, std::string_view text) {
  return translate_in(locale_pack(), code, text);
}

std::string translate(std::string_view text) { return translate_to(active_language(), text); }

bool is_known_language(std::string_view code) {
  for (const auto& [c, name] : locale_pack().langs)
    if (c == code) return true;
  return false;
}

std::string active_language() {
  {
    // The code is copied out under the lock, which is released before the slower fallback to the
    // environment and the pack.
    std::shared_lock lock(active_mutex);
    if (active_code && !active_code->empty()) return *active_code;
  }
  return system_language();
}

void set_active_language(std::string_view code) {
  // The code is stored unchecked; with one the pack lacks, translate gives back the French text.
  // resolve_language filters a stored setting beforehand.
  std::unique_lock lock(active_mutex);
  active_code = std::string(code);
}

std::string language_from_locale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  std::string lang;
  for (char c : locale) {
    // "pt_BR.UTF-8" stops at "_" and leaves "pt"; "C.UTF-8" leaves "c", which becomes "en" below.
    if (c == '_' || c == '.' || c == '@' || c == '-') break;
    lang += ascii_lower(c);
  }
  if (lang.empty() || lang == "c" || lang == "posix" || !is_known_language(lang)) return "en";
  return lang;
}

std::string system_locale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return {};
}

std::string system_language() { return language_from_locale(system_locale()); }

std::string resolve_language(std::string_view setting, std::string_view locale) {
  if (!setting.empty() && is_known_language(setting)) return std::string(setting);
  return language_from_locale(locale);
}

std::string resolve_language(std::string_view setting) {
  if (!setting.empty() && is_known_language(setting)) return std::string(setting);
  return system_language();
}

}  // namespace vesk
