// Checks the shipped localisation pack as a whole: every language complete,
// every placeholder kept, every pattern usable by the pages.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "settings/i18n/language.h"
#include "settings/i18n/linux_texts.h"
#include "settings/i18n/locale_pack.h"
#include "main/errors/error_texts.h"
#include "util/embedded.h"
#include "util/json.h"

namespace vesk {
namespace {

// The French texts listed by the interface (480), the six carrying the
// example site or quotation marks, the Linux replacements, and the core's
// own messages that the list leaves out (the vault's key-derivation errors,
// its fill toast, why an import file is refused or was not imported, a
// backup that could not be restored, an extension update held back, the
// blocking rules an extension's details list as not applied, and a data
// folder held by a browser that does not answer), and the bar's tools
// for pages (find box, zoom, security mark, stop).
constexpr std::size_t kInterfaceKeys = 486;
constexpr std::size_t kLinuxKeys = 25;
// The installer's own messages here: a second job, nothing installed, a
// program of that name already on the command path.
constexpr std::size_t kSetupKeys = 3;
constexpr std::size_t kCoreKeys = 10;
constexpr std::size_t kPageToolKeys = 10;
// The page a tab shows when its page could not be loaded.
constexpr std::size_t kErrorPageKeys = 20;
constexpr std::size_t kPatterns = 66;

std::set<std::string> placeholders(const std::string& s) {
  std::set<std::string> out;
  static const std::regex re(R"j(\{\d+\})j");
  for (std::sregex_iterator it(s.begin(), s.end(), re), end; it != end; ++it) out.insert(it->str());
  return out;
}

// The pattern as the page compiles it: anchored at both ends.
std::regex page_regex(const std::string& pat) { return std::regex("^(?:" + pat + ")$", std::regex::ECMAScript); }

Json read_test_json(const char* name) {
  std::ifstream in(std::string(VESK_TEST_DATA) + "/settings/" + name);
  std::stringstream ss;
  ss << in.rdbuf();
  auto j = parse_json(ss.str());
  EXPECT_TRUE(j.has_value()) << name;
  return j.value_or(Json());
}

TEST(LocalePackData, HasTheTenLanguagesInDisplayOrder) {
  const std::vector<std::pair<std::string, std::string>> want = {
      {"fr", "Français"}, {"en", "English"}, {"es", "Español"}, {"de", "Deutsch"}, {"it", "Italiano"},
      {"pt", "Português"}, {"ru", "Русский"}, {"ar", "العربية"},   {"zh", "中文"},   {"ja", "日本語"}};
  const LocalePack& pack = locale_pack();
  EXPECT_EQ(pack.langs, want);
  EXPECT_EQ(pack.keys.size(), kInterfaceKeys + kLinuxKeys + kCoreKeys + kPageToolKeys + kErrorPageKeys +
                                  kSetupKeys);
  EXPECT_EQ(pack.pats.size(), kPatterns);
  EXPECT_EQ(pack.key_index.size(), pack.keys.size()) << "a French text is listed twice";
  EXPECT_EQ(pack.tables.count("fr"), 0u) << "French is the source and has no table";
  EXPECT_EQ(pack.tables.size(), want.size() - 1);
}

// Each language, read as every outside file is (duplicate entries refused),
// names only texts of the pack: an entry left behind after a French text
// changed would never be shown.
TEST(LocalePackData, LanguageFilesAreStrictAndCurrent) {
  const LocalePack& pack = locale_pack();
  const std::set<std::string> keys(pack.keys.begin(), pack.keys.end());
  const std::set<std::string> pats(pack.pats.begin(), pack.pats.end());
  ASSERT_TRUE(parse_json(embedded("i18n/pack.json")).has_value());
  for (const auto& [code, name] : pack.langs) {
    if (code == "fr") continue;
    auto doc = parse_json(embedded("i18n/" + code + ".json"));
    ASSERT_TRUE(doc.has_value() && doc->is_object()) << code;
    for (const auto& [fr, tr] : (*doc)["k"].items()) EXPECT_TRUE(keys.count(fr)) << code << ": stale key " << fr;
    for (const auto& [fr, tr] : (*doc)["p"].items()) EXPECT_TRUE(pats.count(fr)) << code << ": stale pattern " << fr;
  }
}

TEST(LocalePackData, EveryLanguageTranslatesEveryKeyAndKeepsItsPlaceholders) {
  const LocalePack& pack = locale_pack();
  for (const auto& [code, table] : pack.tables) {
    ASSERT_EQ(table.k.size(), pack.keys.size()) << code;
    for (std::size_t i = 0; i < pack.keys.size(); ++i) {
      const std::string& fr = pack.keys[i];
      const std::string& tr = table.k[i];
      EXPECT_FALSE(tr.empty()) << code << " lacks: " << fr;
      EXPECT_EQ(placeholders(tr), placeholders(fr)) << code << ": " << fr << " → " << tr;
    }
  }
}

TEST(LocalePackData, EveryLanguageHasATemplateUsingEveryCaptureOfItsPattern) {
  const LocalePack& pack = locale_pack();
  for (const auto& [code, table] : pack.tables) {
    ASSERT_EQ(table.p.size(), pack.pats.size()) << code;
    for (std::size_t i = 0; i < pack.pats.size(); ++i) {
      const std::string& tpl = table.p[i];
      EXPECT_FALSE(tpl.empty()) << code << " lacks a template for: " << pack.pats[i];
      std::set<std::string> want;
      for (unsigned g = 1; g <= page_regex(pack.pats[i]).mark_count(); ++g) want.insert("{" + std::to_string(g) + "}");
      EXPECT_EQ(placeholders(tpl), want) << code << ": " << pack.pats[i] << " → " << tpl;
    }
  }
}

// The pages compile the patterns with the JavaScript engine; ECMAScript
// syntax here refuses what that engine would refuse. Each pattern must
// match the French text it was written for.
TEST(LocalePackData, EveryPatternCompilesAndMatchesItsFrenchExample) {
  const LocalePack& pack = locale_pack();
  const Json examples = read_test_json("i18n_pattern_examples.json");
  ASSERT_EQ(examples.size(), pack.pats.size());
  for (std::size_t i = 0; i < pack.pats.size(); ++i) {
    const std::string& pat = pack.pats[i];
    EXPECT_EQ(examples[i]["pat"], pat) << "examples out of pack order at " << i;
    try {
      std::regex re = page_regex(pat);
      EXPECT_TRUE(std::regex_match(examples[i]["fr"].get<std::string>(), re)) << pat;
    } catch (const std::regex_error& e) {
      ADD_FAILURE() << "does not compile: " << pat << " (" << e.what() << ")";
    }
  }
}

TEST(LocalePackData, TellingRows) {
  const LocalePack& pack = locale_pack();
  EXPECT_EQ(translate_to("en", "Nouvel onglet"), "New tab");
  ASSERT_FALSE(pack.pats.empty());
  EXPECT_EQ(pack.pats[0], R"j(Téléchargement : (\d+) %)j");
  ASSERT_TRUE(pack.tables.count("en") && pack.tables.count("de"));
  ASSERT_FALSE(pack.tables.at("en").p.empty() || pack.tables.at("de").p.empty());
  EXPECT_EQ(pack.tables.at("en").p[0], "Downloading: {1}%");
  EXPECT_EQ(pack.tables.at("de").p[0], "Download: {1} %");
  EXPECT_EQ(pack.keys.front(), "Réglages, coffre et extensions");
  EXPECT_EQ(pack.keys[kInterfaceKeys - 7], "Impossible de lancer ce jeu : introuvable");
  EXPECT_TRUE(pack.key_index.count("Tu as modifié {0}."));
}

TEST(LocalePackData, LinuxTextsAndExampleHintsArePackKeys) {
  using namespace linux_texts;
  const LocalePack& pack = locale_pack();
  const std::string ex(kExampleSite);
  const std::vector<std::string> texts = {
      "Site pas valide (ex : " + ex + ").",
      "Adresse pas valide (ex : " + ex + ")",
      "site (ex : " + ex + ")",
      "ajouter un site (ex : " + ex + ")",
      "ex : " + ex,
      R"j(Si l'erreur parle de WebView2 : installe le "WebView2 Runtime" de Microsoft)j",
      std::string(kStartupHint), std::string(kStartupRestart), std::string(kUnavailable),
      std::string(kAntiStreamUnavailable), std::string(kVaultBindHint), std::string(kVaultBoundNote),
      std::string(kVaultBoundElsewhere), std::string(kVaultProtectRefused), std::string(kSystemDefaultOutput),
      std::string(kFollowSystem), std::string(kSoundHint), std::string(kRegistrationRefused),
      std::string(kInstallIntro), std::string(kUninstallIntro), std::string(kRegisterStep),
      std::string(kUnregisterStep), std::string(kAppMenu), std::string(kNoDisplay),
      std::string(kEngineDidNotStart), std::string(kCrashedTitle), std::string(kCrashedText),
      std::string(kReload), std::string(kGameProgramHint), std::string(kNoSoundServer),
      std::string(kEngineFinishingFile)};
  ASSERT_EQ(texts.size(), 6 + kLinuxKeys);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto it = pack.key_index.find(texts[i]);
    ASSERT_NE(it, pack.key_index.end()) << texts[i];
    EXPECT_EQ(it->second, kInterfaceKeys - 6 + i) << "pack order: " << texts[i];
    for (const auto& [code, name] : pack.langs) {
      if (code == "fr") continue;
      EXPECT_NE(translate_to(code, texts[i]), texts[i]) << code << ": " << texts[i];
    }
  }
}

// The error page's texts come last, in this order, each in every language;
// the two it shares with other pages are already in the pack.
TEST(LocalePackData, ErrorPageTextsArePackKeys) {
  using namespace error_texts;
  const LocalePack& pack = locale_pack();
  const std::vector<std::string_view> texts = {
      kNoConnectionTitle, kNoConnectionText, kUnknownHostTitle, kUnknownHostText, kRefusedTitle,
      kRefusedText, kTimedOutTitle, kTimedOutText, kRedirectsTitle, kRedirectsText,
      kOtherTitle, kOtherText, kCertTitle, kCertExpired, kCertNotYetValid,
      kCertUnknownIssuer, kCertWrongHost, kCertOther, kCertWarning, kContinueAnyway};
  ASSERT_EQ(texts.size(), kErrorPageKeys);
  // The installer's own messages come after them.
  const std::size_t first = pack.keys.size() - kErrorPageKeys - kSetupKeys;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto it = pack.key_index.find(std::string(texts[i]));
    ASSERT_NE(it, pack.key_index.end()) << texts[i];
    EXPECT_EQ(it->second, first + i) << "pack order: " << texts[i];
  }
  for (std::string_view shared : {kRetry, kBack}) {
    EXPECT_TRUE(pack.key_index.count(std::string(shared))) << shared;
    EXPECT_NE(translate_to("en", shared), std::string(shared)) << shared;
  }
}

}  // namespace
}  // namespace vesk
