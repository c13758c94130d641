#pragma once
// The active interface language and the translation of native texts.
//
// The interface is written in French; every text the core shows (window and
// dialog titles, the start-up failure report, texts put into page scripts) is
// passed through translate() with its French text as the key.
#include <string>
#include <string_view>

namespace vesk {

// The translation of a French text into the active language, or the text
// itself when the pack has none (exact, case-sensitive lookup; no trimming).
std::string translate(std::string_view text);
// The same into a given language; an unknown language gives the text itself.
std::string translate_to(std::string_view code, std::string_view text);

struct LocalePack;
// The lookup itself, on a given pack.
std::string translate_in(const LocalePack& pack, std::string_view code, std::string_view text);

// Whether the pack offers this language code ("fr", "en", …).
bool is_known_language(std::string_view code);

// The active language: the one last set, or the system language when none
// was set. Readable from any thread.
std::string active_language();
// Written on the event-loop thread (and by the installer window). An empty
// code goes back to following the system language.
void set_active_language(std::string_view code);

// The language a POSIX locale name asks for ("fr_FR.UTF-8" → "fr", "pt_BR"
// → "pt"); "C", "POSIX", an empty name and languages the pack lacks give "en".
std::string language_from_locale(std::string_view locale);
// The locale that decides the messages' language, as the C library reads it:
// the first non-empty of LC_ALL, LC_MESSAGES and LANG ("" when none is set).
std::string system_locale();
// The automatic choice: the language of the system locale.
std::string system_language();

// The code to use for a stored language setting: the setting when the pack
// knows it, otherwise the automatic choice ("" = "Automatique"). The second
// form takes the locale name instead of reading the environment.
std::string resolve_language(std::string_view setting);
std::string resolve_language(std::string_view setting, std::string_view locale);

}  // namespace vesk
