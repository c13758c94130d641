// The page pack and the localisation script built from it.
#include <gtest/gtest.h>

#include "settings/i18n/language.h"
#include "settings/i18n/locale_pack.h"
#include "settings/i18n/page_script.h"

namespace vesk {
namespace {

// The JSON text that the script carries, read back from a built script.
std::string pack_text_of(const std::string& script, const std::string& before, const std::string& after) {
  // The search takes the first occurrence of the leading text and the last of the trailing one, so
  // a copy of the trailing text inside the JSON does not cut it short. When either is missing the
  // result is empty, which the caller's parse then reports as discarded.
  auto from = script.find(before);
  auto to = script.rfind(after);
  if (from == std::string::npos || to == std::string::npos || to < from) return {};
  from += before.size();
  return script.substr(from, to - from);
}

TEST(BuildLocalisationScript, NoTextOfThePackCanCloseTheScriptElement) {
  // The closing sequence is placed in an object key, in a value and inside nested arrays, since
  // each of them is written out as a string. The value also starts with a real backslash before
  // the slash, which has to come back unchanged and not be taken for the escape added by the
  // builder.
  OrderedJson pack = {{"lang", "en"},
                      {"d", {{"</script><script>alert(1)</script>", "<\\/ </SCRIPT> </"}}},
                      {"p", OrderedJson::array({OrderedJson::array({"a</b", "x</y"})})}};
  const std::string script = build_localisation_script("var P = __PACK__;\nrun(P);", pack);
  EXPECT_EQ(script.find("</"), std::string::npos) << script;
  // Calling rfind with position 0 can only match at the very start, so this checks a prefix.
  ASSERT_EQ(script.rfind("var P = ", 0), 0u);
  // What the page's parser reads back ("<\/" is "</" in a JS string) is the pack itself.
  const auto parsed = Json::parse(pack_text_of(script, "var P = ", ";\nrun(P);"), nullptr, false);
  // The parse was told not to throw, so broken JSON shows up here as a discarded value, before the
  // lookups below rely on it.
  ASSERT_FALSE(parsed.is_discarded()) << script;
  EXPECT_EQ(parsed["d"]["</script><script>alert(1)</script>"], "<\\/ </SCRIPT> </");
  EXPECT_EQ(parsed["p"][0][1], "x</y");
}

TEST(BuildLocalisationScript, FillsOnlyThePlaceholder) {
  // The pack's own value contains the placeholder's name. A replacement that scanned the result
  // again would expand it a second time, so the expected text has one filled placeholder and
  // leaves the later ones as they are.
  OrderedJson pack = {{"lang", "__PACK__"}};
  EXPECT_EQ(build_localisation_script("a __PACK__ b __PACK__", pack), R"j(a {"lang":"__PACK__"} b __PACK__)j");
  EXPECT_EQ(build_localisation_script("no placeholder", pack), "no placeholder");
}

TEST(PagePack, FrenchCarriesOnlyTheLanguage) {
  const OrderedJson fr = page_pack("fr");
  // The comparison is on dumped text, so it fixes the order of the members as well as their
  // values.
  EXPECT_EQ(fr.dump(), R"j({"lang":"fr","rtl":false,"dot":".","sp":" "})j");
}

TEST(PagePack, SentenceRulesAndDirectionPerLanguage) {
  struct Case { const char* code; bool rtl; const char* dot; const char* sp; };
  const Case cases[] = {
      {"en", false, ".", " "}, {"de", false, ".", " "}, {"ru", false, ".", " "},
      {"ar", true, ".", " "},  {"zh", false, "。", ""}, {"ja", false, "。", ""},
  };
  const LocalePack& pack = locale_pack();
  for (const auto& c : cases) {
    const OrderedJson p = page_pack(c.code);
    EXPECT_EQ(p["lang"], c.code);
    EXPECT_EQ(p["rtl"], c.rtl) << c.code;
    EXPECT_EQ(p["dot"], c.dot) << c.code;
    EXPECT_EQ(p["sp"], c.sp) << c.code;
    // Empty entries are left out of a page pack, so equal sizes mean that every French key has a
    // text in this language. A key added to the shipped pack without a translation for one of
    // these languages fails here, and the next line does the same for templates.
    EXPECT_EQ(p["d"].size(), pack.keys.size()) << c.code;
    EXPECT_EQ(p["p"].size(), pack.pats.size()) << c.code;
    EXPECT_EQ(p["d"]["Nouvel onglet"], translate_to(c.code, "Nouvel onglet"));
  }
  // Each item of "p" is a pair, the French pattern and then its template, where {1} takes the
  // place of the captured number. The test expects this pair first in the shipped pack, so the
  // order of the templates matters.
  EXPECT_EQ(page_pack("en")["p"][0], OrderedJson::array({R"j(Téléchargement : (\d+) %)j", "Downloading: {1}%"}));
}

TEST(PagePack, LeavesOutEmptyEntriesSoThePageKeepsTheFrench) {
  // "Non" has an empty text and "Fermer" has none at all, because "k" is shorter than the list of
  // keys. Both must disappear in the same way. The first template is empty too, and the surviving
  // one still carries its own pattern, so it does not depend on its position.
  const LocalePack pack = parse_locale_pack(R"j({
    "langs": [["fr","Français"],["en","English"]],
    "keys": ["Oui", "Non", "Fermer"], "pats": ["(\\d+) %", "Effacer (.+)"],
    "t": {"en": {"k": ["Yes", ""], "p": ["", "Clear {1}"]}}
  })j");
  const OrderedJson p = page_pack(pack, "en");
  EXPECT_EQ(p["d"].dump(), R"j({"Oui":"Yes"})j");
  EXPECT_EQ(p["p"].dump(), R"j([["Effacer (.+)","Clear {1}"]])j");
  // Reading a missing member of a const object with [] is not allowed by the JSON library, hence
  // the test with contains.
  EXPECT_FALSE(page_pack(pack, "fr").contains("d"));
}

TEST(LocalisationScript, IsReadyForAScriptElementInEveryLanguage) {
  for (const auto& [code, name] : locale_pack().langs) {
    const std::string script = localisation_script_for(code);
    EXPECT_EQ(script.find("__PACK__"), std::string::npos) << code;
    EXPECT_EQ(script.find("</"), std::string::npos) << code;
    // An HTML comment opener inside a script element changes how the parser looks for the
    // element's end, so it is refused along with the closing sequence.
    EXPECT_EQ(script.find("<!--"), std::string::npos) << code;
    EXPECT_NE(script.find("\"lang\":\"" + code + "\""), std::string::npos) << code;
    EXPECT_NE(script.find("MutationObserver"), std::string::npos) << code;
  }
}

TEST(LocalisationScript, FollowsTheActiveLanguage) {
  // The active language is state shared by the whole process, so it is set before each comparison
  // and set again at the end for the tests that follow.
  set_active_language("ar");
  EXPECT_EQ(localisation_script(), localisation_script_for("ar"));
  set_active_language("fr");
  EXPECT_EQ(localisation_script(), localisation_script_for("fr"));
  set_active_language("");
}

}  // namespace
}  // namespace vesk
