// translate, the active language and the choice of language from the system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "settings/i18n/language.h"
#include "settings/i18n/locale_pack.h"

namespace vesk {
namespace {

// Sets locale variables for one test and puts the old values back.
class LocaleEnv {
 public:
  LocaleEnv(const char* lc_all, const char* lc_messages, const char* lang) {
    for (const char* n : kNames) {
      const char* v = std::getenv(n);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    set("LC_ALL", lc_all);
    set("LC_MESSAGES", lc_messages);
    set("LANG", lang);
  }
  ~LocaleEnv() {
    for (std::size_t i = 0; i < 3; ++i) set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }

 private:
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  static void set(const char* name, const char* v) {
    if (v) setenv(name, v, 1);
    else unsetenv(name);
  }
  std::vector<std::optional<std::string>> saved_;
};

// Leaves the active language as it found it (unset: follows the system).
struct ActiveLanguageReset {
  ~ActiveLanguageReset() { set_active_language(""); }
};

TEST(Translate, LooksUpTheWholeFrenchTextExactly) {
  struct Case { const char* code; const char* text; const char* want; };
  const Case cases[] = {
      {"en", "Nouvel onglet", "New tab"},
      {"de", "Enregistrer le mot de passe pour {0} ?", "Passwort für {0} speichern?"},
      {"en", "Nouvel onglet ", "Nouvel onglet "},   // no trimming
      {"en", "nouvel onglet", "nouvel onglet"},     // case matters
      {"en", "Nouvel onglet.", "Nouvel onglet."},   // the sentence rules are the pages' only
      {"en", "Téléchargement : 42 %", "Téléchargement : 42 %"},  // patterns are the pages' only
      {"fr", "Nouvel onglet", "Nouvel onglet"},
      {"xx", "Nouvel onglet", "Nouvel onglet"},
      {"", "Nouvel onglet", "Nouvel onglet"},
      {"en", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(translate_to(c.code, c.text), c.want) << c.code << ": " << c.text;
}

// A pack whose English table lacks a text, has an empty one and is shorter
// than the keys: each of these leaves the French text, never "".
TEST(Translate, MissingOrEmptyEntriesLeaveTheFrench) {
  const LocalePack pack = parse_locale_pack(R"j({
    "langs": [["fr","Français"],["en","English"]],
    "keys": ["Oui", "Non", "Fermer", "Ouvrir"],
    "pats": [],
    "t": {"en": {"k": ["Yes", "", 42]}}
  })j");
  EXPECT_EQ(translate_in(pack, "en", "Oui"), "Yes");
  EXPECT_EQ(translate_in(pack, "en", "Non"), "Non");        // empty translation
  EXPECT_EQ(translate_in(pack, "en", "Fermer"), "Fermer");  // not a text
  EXPECT_EQ(translate_in(pack, "en", "Ouvrir"), "Ouvrir");  // past the end of the table
}

TEST(Translate, FollowsTheActiveLanguage) {
  ActiveLanguageReset reset;
  set_active_language("ja");
  EXPECT_EQ(active_language(), "ja");
  EXPECT_EQ(translate("Nouvel onglet"), translate_to("ja", "Nouvel onglet"));
  EXPECT_NE(translate("Nouvel onglet"), "Nouvel onglet");
  set_active_language("fr");
  EXPECT_EQ(translate("Nouvel onglet"), "Nouvel onglet");

  LocaleEnv env("de_DE.UTF-8", nullptr, nullptr);
  set_active_language("");  // back to the system's choice
  EXPECT_EQ(active_language(), "de");
  EXPECT_EQ(translate("Nouvel onglet"), translate_to("de", "Nouvel onglet"));
}

// Workers translate while the UI thread switches language: each read sees
// one whole language, never a torn one.
TEST(Translate, ActiveLanguageIsSafeAcrossThreads) {
  ActiveLanguageReset reset;
  const std::string en = translate_to("en", "Nouvel onglet");
  const std::string de = translate_to("de", "Nouvel onglet");
  set_active_language("en");
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i)
    readers.emplace_back([&] {
      while (!stop) {
        std::string t = translate("Nouvel onglet");
        if (t != en && t != de) ++bad;
      }
    });
  for (int i = 0; i < 2000; ++i) set_active_language(i % 2 ? "en" : "de");
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(bad, 0);
}

TEST(ResolveLanguage, FromTheSettingOrThePosixLocale) {
  struct Case { const char* setting; const char* locale; const char* want; };
  const Case cases[] = {
      {"", "fr_FR.UTF-8", "fr"},
      {"", "pt_BR", "pt"},
      {"", "pt_PT.UTF-8", "pt"},
      {"", "de_DE@euro", "de"},
      {"", "zh_CN.GB18030", "zh"},
      {"", "ja_JP.eucJP", "ja"},
      {"", "ar_EG.UTF-8", "ar"},
      {"", "ru", "ru"},
      {"", "es_ES.utf8", "es"},
      {"", "it_IT", "it"},
      {"", "en_GB.UTF-8", "en"},
      {"", "C", "en"},
      {"", "C.UTF-8", "en"},
      {"", "POSIX", "en"},
      {"", "ko_KR.UTF-8", "en"},   // a language the pack lacks
      {"", "", "en"},
      {"", "frr_DE", "en"},        // North Frisian is not French
      {"de", "fr_FR.UTF-8", "de"}, // a chosen language wins
      {"ar", "C", "ar"},
      {"xx", "ja_JP.UTF-8", "ja"}, // unknown stored language: automatic
      {"DE", "it_IT", "it"},       // codes are exact
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolve_language(c.setting, c.locale), c.want) << "'" << c.setting << "' / " << c.locale;
}

TEST(ResolveLanguage, ReadsTheLocaleAsTheCLibraryDoes) {
  struct Case { const char* lc_all; const char* lc_messages; const char* lang; const char* locale; const char* want; };
  const Case cases[] = {
      {"it_IT.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "it_IT.UTF-8", "it"},
      {nullptr, "de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", "de"},
      {"", "", "pt_BR.UTF-8", "pt_BR.UTF-8", "pt"},  // empty variables do not count
      {nullptr, nullptr, nullptr, "", "en"},
  };
  for (const auto& c : cases) {
    LocaleEnv env(c.lc_all, c.lc_messages, c.lang);
    EXPECT_EQ(system_locale(), c.locale);
    EXPECT_EQ(system_language(), c.want);
    EXPECT_EQ(resolve_language(""), c.want);
    EXPECT_EQ(resolve_language("ja"), "ja");
  }
}

TEST(IsKnownLanguage, OnlyTheCodesOfThePack) {
  for (const char* code : {"fr", "en", "es", "de", "it", "pt", "ru", "ar", "zh", "ja"}) EXPECT_TRUE(is_known_language(code));
  for (const char* code : {"", "xx", "FR", "fr_FR", "pt-BR", "zh-Hans"}) EXPECT_FALSE(is_known_language(code));
}

}  // namespace
}  // namespace vesk
