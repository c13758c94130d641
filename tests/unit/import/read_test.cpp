// Reading exported files: the CSV layouts of browsers and password managers,
// plain text files, and the bytes of files in other encodings.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "import/import_read.h"
#include "import/import_text.h"
#include "import/import_texts.h"

namespace vesk {
namespace {

using namespace std::string_literals;

using Row = std::tuple<std::string, std::string, std::string>;  // site, user, password

std::string data_file(const std::string& name) {
  std::ifstream in(std::string(VESK_TEST_DATA) + "/import/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<Row> rows_of(const ImportRead& r) {
  std::vector<Row> out;
  for (const auto& a : r.accounts) out.emplace_back(a.site, a.user, std::string(a.pass.view()));
  return out;
}

const std::string kRefused = "Fichier illisible : encodage inconnu, enregistre-le en UTF-8";

TEST(ImportDecode, TakesUtf8AndMarkedUtf16AndRefusesTheRest) {
  struct Case {
    std::string bytes;
    bool ok;
    std::string text;
  };
  const Case cases[] = {
      {""s, true, ""},
      {"a,b\r\n"s, true, "a,b\r\n"},
      {"\xEF\xBB\xBFurl"s, true, "url"},
      {"\xEF\xBB\xBF\xEF\xBB\xBFurl"s, true, "url"},  // every leading mark goes
      {"\xFF\xFE" "a\0\xE9\0"s, true, "a\xC3\xA9"},
      {"\xFE\xFF\0a\0\xE9"s, true, "a\xC3\xA9"},
      {"\xFF\xFE\xFF\xFE" "a\0"s, true, "a"},          // a mark inside the UTF-16 text
      {"\xFF\xFE\x3D\xD8\x00\xDE"s, true, "\xF0\x9F\x98\x80"},  // a surrogate pair
      {"\xFF\xFE\x3D\xD8" "a\0"s, false, ""},          // a lone high surrogate
      {"\xFF\xFE\x00\xDE"s, false, ""},                // a lone low surrogate
      {"\xFF\xFE" "a\0b"s, false, ""},                 // cut in the middle of a unit
      {"caf\xE9"s, false, ""},                         // Windows-1252
      {"\xC0\xAF"s, false, ""},                        // an overlong form
      {"\xED\xA0\x80"s, false, ""},                    // a UTF-8 surrogate
      {"\xF4\x90\x80\x80"s, false, ""},                // past U+10FFFF
      {"\xE2\x82"s, false, ""},                        // cut
      {"u\0r\0l\0"s, false, ""},                       // UTF-16 without its mark
      {"caf\xC3\xA9 \xE2\x82\xAC"s, true, "caf\xC3\xA9 \xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    auto r = decode_import_bytes(c.bytes);
    ASSERT_EQ(r.has_value(), c.ok) << testing::PrintToString(c.bytes);
    if (c.ok) EXPECT_EQ(*r, c.text);
    else EXPECT_EQ(r.error(), kRefused);
  }
}

TEST(ImportRead, ColumnNamesAreNormalised) {
  const std::pair<std::string, std::string> cases[] = {
      {" \"Login_URI\" ", "login uri"}, {"'Mot de passe'", "mot de passe"}, {"\"' User Name '\"", "user name"},
      {"NOM D'UTILISATEUR", "nom d'utilisateur"}, {"Énergie", "énergie"}, {"", ""}};
  for (const auto& [raw, want] : cases) EXPECT_EQ(normalize_column(raw), want) << raw;
}

TEST(ImportRead, TheFirstNonBlankLineChoosesTheSeparator) {
  const std::pair<std::string, char> cases[] = {
      {"a,b,c", ','},       {"a;b;c;d,e,f,g", ';'}, {"\n  \r\na;b", ';'}, {"a\tb;c", '\t'},
      {"a;b,c", ';'},       {"a,b\tc", '\t'},       {"none", '\t'},      {"a,b\nc;d;e", ','},
  };
  for (const auto& [text, sep] : cases) EXPECT_EQ(csv_separator(text), sep) << text;
}

TEST(ImportRead, CsvRowsFollowQuotesAndLineBreaks) {
  using Rows = std::vector<std::vector<std::string>>;
  const std::pair<std::string, Rows> cases[] = {
      {"a,b\r\nc,d\re,f\ng,h", {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}}},
      {"\"a,\"\"b\"\"\r\nc\",d\n", {{"a,\"b\"\r\nc", "d"}}},
      {"a,b\n , \n\n,\nc", {{"a", "b"}, {"c"}}},  // blank rows dropped
      {"a,b\"c,d", {{"a", "b\"c", "d"}}},         // a mark inside a field stays
      {"\"a\"x,b", {{"ax", "b"}}},
      // A mark never closed takes no row with it.
      {"a,\"b\nc,d\ne,f", {{"a", "\"b"}, {"c", "d"}, {"e", "f"}}},
      {"", {}},
  };
  for (const auto& [text, rows] : cases) EXPECT_EQ(csv_rows(text, ','), rows) << text;
}

TEST(ImportRead, FieldsThatLookLikeSites) {
  const std::pair<std::string, bool> cases[] = {
      {"exemple.fr", true},     {"https://x", true},       {"http://a", true},   {"mail.exemple.com/login", true},
      {"exemple.fr:8080", true}, {"a.fr", true},           {"pass.word1", false}, {"alice@exemple.fr", false},
      {"a b.fr", false},         {"x.f", false},           {"abc", false},       {"exemple..fr", false},
      {".exemple.fr", false},    {"version1.2", false},    {"-dash", false},     {"", false},
  };
  for (const auto& [field, want] : cases) EXPECT_EQ(looks_like_site(field), want) << field;
}

struct FileCase {
  const char* name;
  std::vector<Row> accounts;
  std::size_t ignored;
};

TEST(ImportRead, ExportedFiles) {
  const FileCase cases[] = {
      {"chrome.csv", {{"wikipedia.org", "alice", "-dash*start"}, {"exemple.fr", "bob@exemple.fr", "p\"w"}}, 2},
      {"firefox.csv",
       {{"exemple.org", "alice", "pa,ss \"quoted\"\nsecond line"}, {"exemple.net", "", "only-pass"}},
       0},
      {"bitwarden.csv", {{"exemple.fr", "eve", "=equals"}, {"banque.fr", "grace", "_under"}}, 1},
      {"keepass.csv", {{"impots.gouv.fr", "", "*star"}}, 1},
      {"semicolons.csv", {{"exemple.fr", "henri", "a,b,c"}}, 0},
      {"utf16le.csv", {{"exemple.fr", "l\xC3\xA9" "a", "m\xC3\xB6tdep\xC3\xA4sse\xE2\x82\xAC"}}, 0},
      {"accounts.txt",
       {{"exemple.fr", "ivan", "pass;with;semicolons"},
        {"exemple.org", "", "-leading-dash"},
        {"github.com", "jeanne", "_init_"},
        {"banque.fr", "karim", "- spaced -"},
        {"a.fr", "", "one"},
        {"b.fr", "", "two"}},
       2},
  };
  for (const auto& c : cases) {
    auto text = decode_import_bytes(data_file(c.name));
    ASSERT_TRUE(text.has_value()) << c.name;
    ImportRead r = read_import(*text);
    EXPECT_EQ(rows_of(r), c.accounts) << c.name;
    EXPECT_EQ(r.ignored, c.ignored) << c.name;
  }
}

TEST(ImportRead, AWindows1252FileIsRefusedWhole) {
  std::string bytes = data_file("cp1252.csv");
  ASSERT_FALSE(bytes.empty());
  auto text = decode_import_bytes(bytes);
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error(), kRefused);
}

TEST(ImportRead, CsvEdgeCases) {
  struct Case {
    std::string text;
    std::vector<Row> accounts;
    std::size_t ignored;
  };
  const Case cases[] = {
      {"", {}, 0},
      {"url,username,password\r\n", {}, 0},
      // Missing cells are empty; a short row has no password.
      {"url,username,password\nexemple.fr,alice\nexemple.fr\n", {}, 2},
      {"url,username,password\nexemple.fr,,pw\n", {{"exemple.fr", "", "pw"}}, 0},
      // Duplicate rows are both read; the vault's upsert counts the second as already there.
      {"url,user,pass\na.fr,u,p\na.fr,u,p\n", {{"a.fr", "u", "p"}, {"a.fr", "u", "p"}}, 0},
      // The first site column that gives a site, the first non-empty password, the first non-blank user.
      {"website,url,email,login,password,pwd\n,b.fr,  ,bob,,p2\n", {{"b.fr", "bob", "p2"}}, 0},
      {"title,url,password\nexemple.fr,pas un site,pw\n", {{"exemple.fr", "", "pw"}}, 0},
      // The password is taken as it stands, spaces included.
      {"url;password\nexemple.fr; pw \n", {{"exemple.fr", "", " pw "}}, 0},
      {"\"Url\"\t\"Password\"\r\n\"exemple.fr\"\t\"a\tb\"\r\n", {{"exemple.fr", "", "a\tb"}}, 0},
      // A header without a password column is not a CSV export: the text reading takes it.
      {"url,username\nexemple.fr,alice,secret\n", {{"exemple.fr", "alice", "secret"}}, 1},
  };
  for (const auto& c : cases) {
    ImportRead r = read_import(c.text);
    EXPECT_EQ(rows_of(r), c.accounts) << c.text;
    EXPECT_EQ(r.ignored, c.ignored) << c.text;
  }
}

TEST(ImportRead, TextLines) {
  struct Case {
    std::string text;
    std::vector<Row> accounts;
    std::size_t ignored;
  };
  const Case cases[] = {
      {"exemple.fr;alice;pa;ss", {{"exemple.fr", "alice", "pa;ss"}}, 0},
      {"secret,exemple.fr", {{"exemple.fr", "", "secret"}}, 0},
      {"alice | pa | ss | exemple.fr", {{"exemple.fr", "alice", "pa | ss"}}, 0},
      {"https://mail.exemple.fr\tsecret", {{"exemple.fr", "", "secret"}}, 0},
      {"exemple.fr alice secret", {{"exemple.fr", "alice", "secret"}}, 0},
      {"exemple.fr alice", {}, 1},           // two words: no separator, not three parts
      {"exemple.fr a b c", {}, 1},
      {"alice;secret", {}, 1},               // no site
      {"exemple.fr;alice; ", {}, 1},         // blank password
      {"exemple.fr", {}, 1},
      // Bullets and rulers are decoration; a value's own first character is not.
      {"- exemple.fr;alice;pw\n* -pw,exemple.fr\n--------\n_-*=\n", {{"exemple.fr", "alice", "pw"}, {"exemple.fr", "", "-pw"}}, 0},
      {"-alice;*pw;exemple.fr", {{"exemple.fr", "-alice", "*pw"}}, 0},
      {"exemple.fr;_user;=pw", {{"exemple.fr", "_user", "=pw"}}, 0},
      {"exemple.fr __init__ ==x", {{"exemple.fr", "__init__", "==x"}}, 0},
      {"// note\n# note\n\n", {}, 0},
      // Blocks.
      {"Site: exemple.fr\nIdentifiant: alice\nMot de passe: pw\n\n", {{"exemple.fr", "alice", "pw"}}, 0},
      {"- url: exemple.fr\n- password: -pw-\n", {{"exemple.fr", "", "-pw-"}}, 0},
      {"site: a.fr\nlogin: u\n# fin\nmdp: p\n", {}, 2},
      {"site: a.fr\nmdp: p\nsite: b.fr\nsite: c.fr\nmdp: q", {{"a.fr", "", "p"}, {"c.fr", "", "q"}}, 1},
      {"site: a.fr\r\nuser: u\r\npass: p:q\r\n", {{"a.fr", "u", "p:q"}}, 0},
  };
  for (const auto& c : cases) {
    ImportRead r = read_import(c.text);
    EXPECT_EQ(rows_of(r), c.accounts) << c.text;
    EXPECT_EQ(r.ignored, c.ignored) << c.text;
  }
}

}  // namespace
}  // namespace vesk
