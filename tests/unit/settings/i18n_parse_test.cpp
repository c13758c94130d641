// Reading a pack text and joining the per-language files into one.
#include <gtest/gtest.h>

#include <map>

#include "settings/i18n/language.h"
#include "settings/i18n/locale_pack.h"

namespace vesk {
namespace {

using Langs = std::vector<std::pair<std::string, std::string>>;

TEST(ParseLocalePack, AnUnreadablePackGivesFrenchAlone) {
  for (const char* text : {"", "not json", "[1,2]", "{\"langs\": 3}", "{\"keys\": [\"Oui\"]"}) {
    const LocalePack pack = parse_locale_pack(text);
    EXPECT_EQ(pack.langs, (Langs{{"fr", "Français"}})) << text;
    EXPECT_TRUE(pack.tables.empty()) << text;
    EXPECT_EQ(translate_in(pack, "en", "Oui"), "Oui") << text;
  }
}

TEST(ParseLocalePack, OddMembersBecomeEmptyTexts) {
  const LocalePack pack = parse_locale_pack(R"j({
    "langs": [["fr","Français"], "en", ["de"], [7, "Zahl"], []],
    "keys": ["Oui", 3, null, "Non", "Oui"],
    "pats": ["(\\d+) %", {}],
    "t": {"de": {"k": ["Ja", "Drei", "", "Nein", "Ja!"]}, "it": {"p": "no"}, "es": 5}
  })j");
  EXPECT_EQ(pack.langs, (Langs{{"fr", "Français"}, {"", ""}, {"de", ""}, {"", "Zahl"}, {"", ""}}));
  EXPECT_EQ(pack.keys, (std::vector<std::string>{"Oui", "", "", "Non", "Oui"}));
  EXPECT_EQ(pack.pats, (std::vector<std::string>{"(\\d+) %", ""}));
  EXPECT_EQ(pack.key_index.at("Oui"), 4u);  // the later listing wins
  EXPECT_EQ(translate_in(pack, "de", "Oui"), "Ja!");
  EXPECT_EQ(translate_in(pack, "de", "Non"), "Nein");
  ASSERT_TRUE(pack.tables.count("it"));
  EXPECT_TRUE(pack.tables.at("it").k.empty());
  EXPECT_TRUE(pack.tables.at("it").p.empty());
  EXPECT_TRUE(pack.tables.at("es").k.empty());
}

TEST(ParseLocalePack, ALanguageGivenTwiceKeepsTheLaterTable) {
  const LocalePack pack = parse_locale_pack(R"j({
    "langs": [["fr","Français"],["en","English"]], "keys": ["Oui"], "pats": [],
    "t": {"en": {"k": ["Yep"]}, "en": {"k": ["Yes"]}}
  })j");
  EXPECT_EQ(translate_in(pack, "en", "Oui"), "Yes");
}

// The shipped pack is one French file and one file per language; joining
// them aligns each table on the keys, whatever order the file lists.
TEST(AssemblePackText, AlignsEachLanguageOnTheFrenchKeys) {
  const std::map<std::string, std::string> files = {
      {"pack.json", R"j({"langs": [["fr","Français"],["en","English"],["de","Deutsch"],["it","Italiano"]],
                      "keys": ["Oui", "Non", "Fermer"], "pats": ["(\\d+) %", "Effacer (.+)"]})j"},
      // out of order, one key missing, one stale entry, one template missing
      {"en.json", R"j({"k": {"Fermer": "Close", "Oui": "Yes", "Ancien texte": "Old text"},
                      "p": {"Effacer (.+)": "Clear {1}"}})j"},
      // unreadable: German shows French
      {"de.json", R"j({"k": {"Oui": "Ja",)j"},
      // no Italian file at all
  };
  auto file = [&](std::string_view name) -> std::string_view {
    auto it = files.find(std::string(name));
    return it == files.end() ? std::string_view() : std::string_view(it->second);
  };
  const LocalePack pack = parse_locale_pack(assemble_pack_text(file));
  EXPECT_EQ(pack.langs.size(), 4u);
  EXPECT_EQ(pack.keys, (std::vector<std::string>{"Oui", "Non", "Fermer"}));
  ASSERT_TRUE(pack.tables.count("en"));
  EXPECT_EQ(pack.tables.at("en").k, (std::vector<std::string>{"Yes", "", "Close"}));
  EXPECT_EQ(pack.tables.at("en").p, (std::vector<std::string>{"", "Clear {1}"}));
  EXPECT_EQ(translate_in(pack, "en", "Non"), "Non");
  EXPECT_FALSE(pack.tables.count("de"));
  EXPECT_FALSE(pack.tables.count("it"));
  EXPECT_FALSE(pack.tables.count("fr"));
  EXPECT_EQ(translate_in(pack, "de", "Oui"), "Oui");
}

}  // namespace
}  // namespace vesk
