/*
 * Checks how installed extensions are read back from disk: parsing a manifest leniently, resolving
 * `__MSG_key__` references through `_locales`, listing the installed folders and describing one of
 * them in detail. Listing and details both build on the first two steps, so a broken manifest or a
 * missing translation has to end in default values, not in a lost entry. The marker files
 * `.vesk-local` and `manifest.orig.json` change the results, and the tests create them by hand.
 */
#include <gtest/gtest.h>

#include "extensions/details.h"
#include "extensions/installed.h"
#include "extensions/manifest.h"
#include "test_support.h"

namespace vesk {

namespace {

using test::put_file;
using test::TempDir;

std::string id_of(char letter) { return std::string(32, letter); }

}  // namespace

TEST(ReadManifest, ToleratesWhatChromeTolerates) {
  struct Case {
    std::string name;
    std::string text;
    bool ok;
  };
  // Byte-order marks and comments are accepted, but a repeated key is refused instead of letting
  // one of the two values win silently.
  const Case cases[] = {
      {"plain", R"({"name":"A"})", true},
      {"byte-order mark", "\xEF\xBB\xBF{\"name\":\"A\"}", true},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF{\"name\":\"A\"}", true},
      {"comments", "// header\n{\"name\": /* inline */ \"A\"}\n", true},
      {"not JSON", "name: A", false},
      {"duplicate key", R"({"name":"A","name":"B"})", false},
      {"unterminated comment", "{\"name\":\"A\"} /* open", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    auto parsed = parse_manifest_text(c.text);
    // A fatal assertion, because the lines below dereference the result and must not run when
    // parsing failed.
    ASSERT_EQ(parsed.has_value(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ((*parsed)["name"], "A") << c.name;
    }
  }
}

TEST(ResolveMessage, LooksUpEachLanguageInOrder) {
  TempDir dir;
  put_file(dir / "_locales/en/messages.json", R"({"appname":{"message":"Dark Reader"},"desc":{"message":"Dark"}})");
  put_file(dir / "_locales/fr/messages.json", "\xEF\xBB\xBF" R"({"desc":{"message":"Sombre"},"nomsg":{}})");
  // An unreadable language file is passed over: "appname" is absent from fr, de cannot be parsed,
  // and the lookup still reaches en.
  put_file(dir / "_locales/de/messages.json", "not json");
  // The order decides between translations: "desc" exists in both fr and en, and "Sombre" wins
  // because fr comes first.
  const std::vector<std::string> fr_first = {"fr", "de", "en"};
  struct Case {
    std::string text;
    std::optional<std::string> out;
  };
  const Case cases[] = {
      {"__MSG_appName__", "Dark Reader"},  // key compared in lower case, found through "en"
      {"__MSG_desc__", "Sombre"},
      {"__MSG_nomsg__", std::nullopt},     // member without a message
      {"__MSG_missing__", std::nullopt},
      {"__MSG___", std::nullopt},          // 8 characters, empty key
      {"__MSG_x_", std::nullopt},          // not a reference
      {"plain name", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_message(dir.path(), c.text, fr_first), c.out) << c.text;
  // Language names come from the manifest: they never leave _locales.
  put_file(dir / "secret/messages.json", R"({"desc":{"message":"leaked"}})");
  // Joined to `_locales`, `../secret` would reach the messages.json written just above, which does
  // hold a "desc" message.
  const std::vector<std::string> hostile = {"../secret", "..", "/tmp"};
  EXPECT_EQ(resolve_message(dir.path(), "__MSG_desc__", hostile), std::nullopt);
}

TEST(ListInstalled, ReadsEveryInstalledFolder) {
  TempDir dir;
  put_file(dir / id_of('a') / "manifest.json",
           R"({"name":"__MSG_appName__","default_locale":"de","version":"4.9.1",
               "action":{"default_popup":"//ui/popup.html"},"options_page":"/options.html"})");
  // The list is requested in "fr", for which there is no file, so the name has to come from
  // `default_locale`. The key is upper case here and mixed case in the manifest, so both sides
  // must be folded before comparing.
  put_file(dir / id_of('a') / "_locales/de/messages.json", R"({"APPNAME":{"message":"zebra"}})");
  put_file(dir / id_of('b') / "manifest.json", "\xEF\xBB\xBF// comment\n{\"name\":\"Alpha\",\"version\":\"1\","
                                                "\"browser_action\":{\"default_popup\":\"p.html\"},"
                                                "\"options_ui\":{\"page\":\"o.html\"}}");
  // A manifest that cannot be parsed still gets its folder listed, so a damaged extension stays
  // visible.
  put_file(dir / id_of('c') / "manifest.json", "{broken");
  put_file(dir / id_of('d') / "manifest.json", R"({"name":42,"action":{"default_popup":7}})");
  // Not listed: staging folders, folders without a manifest, names that are not ids.
  put_file(dir / (id_of('e') + ".tmp") / "manifest.json", "{}");
  put_file(dir / (id_of('f') + ".upd") / "manifest.json", "{}");
  put_file(dir / (id_of('g') + ".del") / "manifest.json", "{}");
  fs::create_directories(dir / id_of('h'));
  put_file(dir / "not-an-id" / "manifest.json", "{}");
  // The name is a valid id, but it belongs to a file and not a folder.
  put_file(dir / id_of('i'), "a file");

  auto list = list_installed(dir.path(), "fr");
  // The entries are a, b, c and d. They come back ordered by resolved name, not by folder: Alpha
  // (b), the two defaults (c and d), then zebra (a).
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name, "Alpha");
  EXPECT_EQ(list[0].popup, "p.html");
  EXPECT_EQ(list[0].options, "o.html");
  EXPECT_EQ(list[0].version, "1");
  EXPECT_EQ(list[0].dir, dir / id_of('b'));
  // Unreadable manifests and wrong types keep the defaults; equal names keep folder order.
  EXPECT_EQ(list[1].name, "Extension");
  EXPECT_EQ(list[2].name, "Extension");
  EXPECT_TRUE(list[1].version.empty() && list[1].popup.empty() && list[2].popup.empty());
  EXPECT_EQ(list[3].id, id_of('a'));
  EXPECT_EQ(list[3].name, "zebra");  // through the default locale
  // Leading slashes are dropped, so `//ui/popup.html` becomes a path relative to the extension's
  // folder.
  EXPECT_EQ(list[3].popup, "ui/popup.html");
  EXPECT_EQ(list[3].options, "options.html");
}

TEST(ListInstalled, UnresolvedNamesStayAsWritten) {
  TempDir dir;
  put_file(dir / id_of('a') / "manifest.json", R"({"name":"__MSG_nothing__"})");
  auto list = list_installed(dir.path(), "fr");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "__MSG_nothing__");
  EXPECT_TRUE(list_installed(dir / "missing", "fr").empty());
}

TEST(ListInstalled, UpdateCandidatesLeaveImportedFoldersOut) {
  TempDir dir;
  put_file(dir / id_of('a') / "manifest.json", R"({"name":"A","version":"1.2"})");
  put_file(dir / id_of('b') / "manifest.json", R"({"name":"B","version":"3"})");
  put_file(dir / id_of('b') / ".vesk-local", "/src/b");
  put_file(dir / id_of('c') / "manifest.json", R"({"name":"C"})");
  auto list = list_installed(dir.path(), "fr");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // b is left out because of its `.vesk-local` file. c has no version and stays a candidate with
  // an empty one.
  EXPECT_EQ(update_candidates(list, std::nullopt), (Pairs{{id_of('a'), "1.2"}, {id_of('c'), ""}}));
  EXPECT_EQ(update_candidates(list, id_of('c')), (Pairs{{id_of('c'), ""}}));
  // Asking for an imported folder by its id does not bring it back in.
  EXPECT_TRUE(update_candidates(list, id_of('b')).empty());
}

TEST(ExtensionDetails, DescribesTheManifestAsInstalled) {
  TempDir dir;
  fs::path ext = dir / id_of('a');
  // Must not show up in the result: when `manifest.orig.json` exists, the description is taken
  // from there.
  put_file(ext / "manifest.json", R"({"description":"rewritten"})");
  put_file(ext / "manifest.orig.json", R"({
    "manifest_version": 3,
    "description": "__MSG_desc__",
    "permissions": ["storage", "tabs", "storage", "https://*.example.com/*", 5],
    "optional_permissions": ["cookies", "tabs"],
    "host_permissions": ["*://mail.b.org/", "file:///*"],
    "content_scripts": [{"matches": ["https://a.net/*", "<all_urls>", 3]}, {"js": ["x.js"]}, "odd"]
  })");
  put_file(ext / "_locales/en/messages.json", R"({"desc":{"message":"Reads pages"}})");
  put_file(ext / ".vesk-local", "/src");
  // There is no "de" file and no `default_locale`, so the description is found through en.
  Json d = extension_details(ext, "de", std::vector<std::string>{"example.com"});
  EXPECT_EQ(d["desc"], "Reads pages");
  // The first occurrence keeps its place and repeats are dropped, also between required and
  // optional permissions. The number is skipped, and the URL pattern counts as a site instead.
  EXPECT_EQ(d["perms"], Json({"storage", "tabs", "cookies"}));
  EXPECT_EQ(d["allSites"], true);
  EXPECT_EQ(d["sites"], Json({"a.net", "example.com", "mail.b.org"}));
  EXPECT_EQ(d["changed"], true);
  EXPECT_EQ(d["local"], true);
  EXPECT_EQ(d["mv"], 3);
  EXPECT_EQ(d["custom"], Json({"example.com"}));
  // The size covers all regular files in the folder, both manifests and the `.vesk-local` marker
  // included.
  std::uint64_t expected_size = 0;
  for (const auto& e : fs::recursive_directory_iterator(ext))
    if (e.is_regular_file()) expected_size += e.file_size();
  EXPECT_EQ(d["size"], expected_size);
}

TEST(ExtensionDetails, DefaultsAndLimits) {
  TempDir dir;
  EXPECT_TRUE(extension_details(dir / "none", "fr", std::nullopt).is_null());
  fs::path ext = dir / id_of('b');
  Json sites = Json::array();
  // Counting from 100 gives all the names three digits, so their text order is also their numeric
  // order and s100.com must come first once the 40 sites are cut to 30.
  for (int i = 0; i < 40; ++i) sites.push_back("https://s" + std::to_string(100 + i) + ".com/*");
  put_file(ext / "manifest.json", Json({{"host_permissions", sites}, {"manifest_version", -1},
                                        {"description", "__MSG_gone__"}}).dump());
  Json d = extension_details(ext, "fr", std::nullopt);
  EXPECT_EQ(d["sites"].size(), 30u);
  EXPECT_EQ(d["sites"][0], "s100.com");
  // A manifest version of -1 is not usable and is reported as 2.
  EXPECT_EQ(d["mv"], 2);
  // An unresolved description becomes empty, whereas the list keeps an unresolved name as written.
  EXPECT_EQ(d["desc"], "");
  EXPECT_EQ(d["allSites"], false);
  EXPECT_EQ(d["changed"], false);
  EXPECT_EQ(d["local"], false);
  EXPECT_TRUE(d["custom"].is_null());
  // A folder with an unreadable manifest still gets a description with empty lists; only a missing
  // folder gave null above.
  put_file(ext / "manifest.json", "garbage");
  EXPECT_EQ(extension_details(ext, "fr", std::nullopt)["perms"], Json::array());
}

}  // namespace vesk
