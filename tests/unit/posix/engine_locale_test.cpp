// The environment that makes the web engine's own texts follow the
// interface language.
#include <gtest/gtest.h>

#include "platform/posix/engine_locale.h"

namespace vesk {
namespace {

TEST(EngineLocale, LanguageAlwaysAndAUsableMessagesLocaleWhenTheOwnOneIsC) {
  struct Case {
    const char* code;
    const char* messages;
    const char* all;
    EnvAssignments want;
  };
  const Case cases[] = {
      // The person's locale works: only the language list changes.
      {"fr", "en_GB.UTF-8", "en_GB.UTF-8", {{"LANGUAGE", "fr"}}},
      {"de", "C.UTF-8", "C.UTF-8", {{"LANGUAGE", "de"}}},
      // Everything "C" (LANG unset or "C", or a locale that is not
      // installed): gettext would ignore LANGUAGE, and a child's
      // setlocale would fail on the missing locale, so all of it moves.
      {"fr", "C", "C", {{"LANGUAGE", "fr"}, {"LC_ALL", "C.UTF-8"}}},
      {"ja", "POSIX", "POSIX", {{"LANGUAGE", "ja"}, {"LC_ALL", "C.UTF-8"}}},
      // Only the messages are "C" (LC_MESSAGES=C beside a working LANG):
      // only they move, the person's formats stay.
      {"ar", "C", "LC_CTYPE=de_DE.UTF-8;LC_NUMERIC=de_DE.UTF-8;LC_MESSAGES=C",
       {{"LANGUAGE", "ar"}, {"LC_MESSAGES", "C.UTF-8"}}},
      // Catalogue folders the bare code would miss.
      {"zh", "en_US.UTF-8", "en_US.UTF-8", {{"LANGUAGE", "zh_CN:zh"}}},
      {"pt", "en_US.UTF-8", "en_US.UTF-8", {{"LANGUAGE", "pt_BR:pt"}}},
      // No language chosen: nothing to change.
      {"", "C", "C", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(engine_language_env(c.code, c.messages, c.all), c.want) << c.code << " " << c.all;
}

}  // namespace
}  // namespace vesk
