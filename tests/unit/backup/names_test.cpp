/*
 * Checks how backup archives are named, found, described, listed and thinned out, using small zip
 * files built in a temporary folder. For the functions that take the data folder, the archives sit
 * in its sauvegardes subfolder. Kind and creation time come from the sauvegarde.json inside an
 * archive, not from its file name. That description then drives the newest-first list, the
 * question whether an automatic backup is due, and the choice of which automatic ones to delete.
 * Times are fixed numbers of seconds, not read from the clock.
 */
#include <gtest/gtest.h>

#include "backup/backup_list.h"
#include "backup/backup_names.h"
#include "backup_support.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test::put_file;
using test::TempDir;

TEST(BackupNames, StampsAreUtc) {
  // The dates sit on edges: second 0, the leap day of a century year, and the last second of 2099.
  // 4102444799 is above 2147483647, so a signed 32-bit time would break on it.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "19700101-000000"}, {1700000000, "20231114-221320"}, {951782400, "20000229-000000"},
      {4102444799, "20991231-235959"},
  };
  for (auto [t, stamp] : cases) EXPECT_EQ(backup_stamp(t), stamp) << t;
}

TEST(BackupNames, SameSecondTakesTheNextFreeNumber) {
  TempDir d;
  // archive_name looks at what already exists in the folder, so put_file has to take each name
  // before the next call moves on. Numbering starts at -2, and the kind is part of the name, which
  // is why auto still gets a plain name at the end.
  EXPECT_EQ(archive_name(d.path(), "manuelle", 0), "vesk-manuelle-19700101-000000.veskbak");
  put_file(d / "vesk-manuelle-19700101-000000.veskbak", "x");
  EXPECT_EQ(archive_name(d.path(), "manuelle", 0), "vesk-manuelle-19700101-000000-2.veskbak");
  put_file(d / "vesk-manuelle-19700101-000000-2.veskbak", "x");
  EXPECT_EQ(archive_name(d.path(), "manuelle", 0), "vesk-manuelle-19700101-000000-3.veskbak");
  EXPECT_EQ(archive_name(d.path(), "auto", 0), "vesk-auto-19700101-000000.veskbak");
}

TEST(BackupNames, OnlyArchivesOfTheFolderResolve) {
  TempDir d;
  put_file(d / "sauvegardes/a.veskbak", "x");
  put_file(d / "sauvegardes/b.zip", "x");
  put_file(d / "sauvegardes/cveskbak", "x");
  // Sits one level above the archives with the right extension, so ../reglages.veskbak names a
  // real file and has to be refused for leaving the folder, not for being absent.
  put_file(d / "reglages.veskbak", "x");
  fs::create_directories(d / "sauvegardes/dir.veskbak");
  // The link ends in .veskbak and leads to an existing regular file, so a check that followed
  // links would accept it.
  fs::create_symlink(d / "reglages.veskbak", d / "sauvegardes/link.veskbak");
  const std::pair<const char*, bool> cases[] = {
      {"a.veskbak", true},  {"b.zip", false},          {"missing.veskbak", false}, {"cveskbak", false},
      {"../reglages.veskbak", false}, {"dir.veskbak", false}, {"link.veskbak", false}, {"", false},
  };
  for (auto [name, ok] : cases) EXPECT_EQ(resolve_backup(d.path(), name).has_value(), ok) << name;
}

// A backup is due once more than 20 hours (72000 seconds) have passed since the last automatic
// one: exactly 72000 is too early, 72001 is enough. Manual backups don't count. The times are
// unsigned, so with now at 10 and created at 1000000 a bare subtraction would wrap to a huge age;
// the last case guards against that.
TEST(BackupAuto, TwentyHourRule) {
  auto with_auto = [](std::uint64_t created) {
    BackupInfo b;
    b.kind = "auto";
    b.created = created;
    return std::vector<BackupInfo>{b};
  };
  BackupInfo manual;
  manual.kind = "manuelle";
  manual.created = 1000000;
  EXPECT_TRUE(auto_backup_due({}, 1000000));
  EXPECT_TRUE(auto_backup_due({manual}, 1000000));
  EXPECT_FALSE(auto_backup_due(with_auto(1000000), 1000000 + 72000));
  EXPECT_TRUE(auto_backup_due(with_auto(1000000), 1000000 + 72001));
  EXPECT_FALSE(auto_backup_due(with_auto(1000000), 1000000 + 3600));
  // A clock set back: the newest automatic one counts as recent.
  EXPECT_FALSE(auto_backup_due(with_auto(1000000), 10));
}

TEST(BackupManifest, ExactText) {
  // The text is compared byte for byte: keys in alphabetical order, no spaces, and an empty id
  // list still written as [].
  EXPECT_EQ(manifest_text(1700000000, {"abc", "def"}, "auto", true),
            "{\"app\":\"vesk\",\"created\":1700000000,\"exts\":[\"abc\",\"def\"],\"format\":1,"
            "\"kind\":\"auto\",\"vault\":true,\"version\":\"3.0.0\"}");
  EXPECT_EQ(manifest_text(0, {}, "manuelle", false),
            "{\"app\":\"vesk\",\"created\":0,\"exts\":[],\"format\":1,\"kind\":\"manuelle\","
            "\"vault\":false,\"version\":\"3.0.0\"}");
}

// A missing field or one of the wrong type falls back to its default and doesn't make the manifest
// unusable: kind 3 becomes manuelle, created -4 becomes 0, vault "yes" becomes false. exts is a
// plain count of array elements, whatever their type, so ["a",1] gives 2.
TEST(BackupManifest, InfoDefaults) {
  const std::pair<const char*, BackupInfo> cases[] = {
      {R"({"app":"vesk"})", {"n", "manuelle", 0, 5, false, 0, ""}},
      {R"({"app":"vesk","kind":3,"created":-4,"vault":"yes","exts":{},"version":1})",
       {"n", "manuelle", 0, 5, false, 0, ""}},
      {R"({"app":"vesk","kind":"auto","created":12,"vault":true,"exts":["a",1],"version":"3.0.0"})",
       {"n", "auto", 12, 5, true, 2, "3.0.0"}},
  };
  for (const auto& [text, want] : cases) {
    BackupInfo b = backup_info("n", 5, Json::parse(text));
    EXPECT_EQ(b.kind, want.kind) << text;
    EXPECT_EQ(b.created, want.created) << text;
    EXPECT_EQ(b.vault, want.vault) << text;
    EXPECT_EQ(b.exts, want.exts) << text;
    EXPECT_EQ(b.version, want.version) << text;
  }
}

TEST(BackupManifest, FaultyArchivesAreNotBackups) {
  TempDir d;
  const std::string good = test::raw_zip({{"sauvegarde.json", test::manifest(false)}});
  // Losing its last 10 bytes damages the zip's end record, which is at least 22 bytes long and
  // closes the file. The app name is compared with case, so Vesk is not vesk.
  const std::pair<const char*, std::string> cases[] = {
      {"not a zip", "PK\x03\x04 this is not an archive"},
      {"empty", ""},
      {"truncated", good.substr(0, good.size() - 10)},
      {"no manifest", test::raw_zip({{"reglages.json", "{}"}})},
      {"not json", test::raw_zip({{"sauvegarde.json", "{app:vesk"}})},
      {"array", test::raw_zip({{"sauvegarde.json", "[\"vesk\"]"}})},
      {"other app", test::raw_zip({{"sauvegarde.json", test::manifest(false, "[]", "Vesk")}})},
      {"app not text", test::raw_zip({{"sauvegarde.json", R"({"app":1})"}})},
      {"bad crc", test::raw_zip({{"sauvegarde.json", test::manifest(false), true}})},
  };
  for (const auto& [what, bytes] : cases) {
    put_file(d / "a.veskbak", bytes);
    EXPECT_FALSE(read_backup_manifest(d / "a.veskbak")) << what;
  }
  // Same path with sound bytes: this shows that the refusals above came from the content.
  put_file(d / "a.veskbak", good);
  EXPECT_TRUE(read_backup_manifest(d / "a.veskbak"));
}

TEST(BackupList, NewestFirstAndOnlyBackups) {
  TempDir d;
  auto arch = [](const char* kind, int created) {
    return test::raw_zip({{"sauvegarde.json", std::string("{\"app\":\"vesk\",\"kind\":\"") + kind +
                                                  "\",\"created\":" + std::to_string(created) + "}"}});
  };
  put_file(d / "sauvegardes/a.veskbak", arch("auto", 10));
  put_file(d / "sauvegardes/b.veskbak", arch("manuelle", 30));
  put_file(d / "sauvegardes/c.veskbak", arch("avant", 20));
  // d.zip and f.tmp hold valid manifests with the newest times, 40 and 50, so they would head the
  // list if the extension were ignored. e.veskbak has the extension but no manifest.
  put_file(d / "sauvegardes/d.zip", arch("auto", 40));
  put_file(d / "sauvegardes/e.veskbak", test::raw_zip({{"x", "y"}}));
  put_file(d / "sauvegardes/f.tmp", arch("auto", 50));
  auto list = list_backups(d.path());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "b.veskbak");
  EXPECT_EQ(list[1].name, "c.veskbak");
  EXPECT_EQ(list[2].name, "a.veskbak");
  EXPECT_EQ(list[0].size, fs::file_size(d / "sauvegardes/b.veskbak"));
}

TEST(BackupList, AnAddedArchiveTakesItsPlaceNewestFirst) {
  // The list holds 30, 20 and 10, so 25 lands between b and c. On a tie the new archive goes
  // behind the one already there: 20 comes after c.
  const std::pair<std::uint64_t, std::vector<std::string>> cases[] = {
      {40, {"new", "b", "c", "a"}}, {25, {"b", "new", "c", "a"}},
      {20, {"b", "c", "new", "a"}}, {5, {"b", "c", "a", "new"}},
  };
  for (const auto& [created, want] : cases) {
    std::vector<BackupInfo> list;
    for (auto [name, at] : {std::pair{"b", 30}, std::pair{"c", 20}, std::pair{"a", 10}}) {
      list.emplace_back();
      list.back().name = name;
      list.back().created = at;
    }
    BackupInfo b;
    b.name = "new";
    b.created = created;
    insert_backup(list, b);
    std::vector<std::string> names;
    for (const BackupInfo& x : list) names.push_back(x.name);
    EXPECT_EQ(names, want) << created;
  }
}

TEST(BackupList, PruningKeepsSevenAutomaticOnes) {
  TempDir d;
  for (int i = 1; i <= 9; ++i)
    put_file(d / ("sauvegardes/auto" + std::to_string(i) + ".veskbak"),
             test::raw_zip({{"sauvegarde.json", "{\"app\":\"vesk\",\"kind\":\"auto\",\"created\":" +
                                                    std::to_string(i) + "}"}}));
  put_file(d / "sauvegardes/m.veskbak",
           test::raw_zip({{"sauvegarde.json", R"({"app":"vesk","kind":"manuelle","created":0})"}}));
  put_file(d / "sauvegardes/v.veskbak",
           test::raw_zip({{"sauvegarde.json", R"({"app":"vesk","kind":"avant","created":0})"}}));
  // Of the archives created at 1 to 9, the seven newest stay, and the deleted names come back
  // newest first. m and v have created 0, older than all the automatic ones, and survive because
  // only the auto kind is counted and deleted.
  EXPECT_EQ(prune_auto_backups(d.path()), (std::vector<std::string>{"auto2.veskbak", "auto1.veskbak"}));
  EXPECT_FALSE(fs::exists(d / "sauvegardes/auto1.veskbak"));
  EXPECT_FALSE(fs::exists(d / "sauvegardes/auto2.veskbak"));
  for (int i = 3; i <= 9; ++i) EXPECT_TRUE(fs::exists(d / ("sauvegardes/auto" + std::to_string(i) + ".veskbak")));
  EXPECT_TRUE(fs::exists(d / "sauvegardes/m.veskbak"));
  EXPECT_TRUE(fs::exists(d / "sauvegardes/v.veskbak"));
}

}  // namespace
}  // namespace vesk
