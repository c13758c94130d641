/*
 * Takes restores from end to end on temporary data folders. check_backup judges an archive,
 * stage_restore copies it in with the vault choice, and apply_pending_restore carries it out at
 * the next start. The callback of apply_pending_restore receives the name of a step and can return
 * false to make it fail, or throw to imitate a crash; either way the old tree has to come back.
 * Most checks therefore compare the folder's whole tree from before staging with the one after
 * applying. The import tests cover archives brought in from elsewhere, and the last test restores
 * what write_backup wrote.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "backup/backup_check.h"
#include "backup/backup_list.h"
#include "backup/backup_restore.h"
#include "backup/backup_write.h"
#include "backup_support.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test::get_file;
using test::put_file;
using test::raw_zip;
using test::RawEntry;
using test::TempDir;
using test::tree_of;

// Has the shape of a Chrome extension id, 32 letters between a and p, so it passes
// restorable_ext_ids.
constexpr const char* kExt = "aaaabbbbccccddddeeeeffffgggghhhh";

// The data folder before the restore.
void old_state(const fs::path& root) {
  put_file(root / "reglages.json", "old settings");
  put_file(root / "favoris.json", "old favs");
  put_file(root / "gaming.json", "old games");
  put_file(root / "coffre.vesk", "old vault");
  put_file(root / "coffre.idx", "old index");
  put_file(root / "icones/1.png", "old icon");
  put_file(root / "fond-1.png", "old background");
}

// Mixes entries that a restore puts in place with ones it drops without refusing the archive. Of
// the three ids in the manifest only kExt survives. Files under fichiers/ land directly in the
// data folder, so fichiers/reglages.json would overwrite the restored settings if it were let
// through. The name with a space and the .txt among the icons are dropped too. The vault argument
// sets only the manifest's flag; both coffre entries are in the zip either way.
std::string new_archive(bool vault = true) {
  return raw_zip({{"sauvegarde.json", test::manifest(vault, std::string("[\"") + kExt + "\",\" x\",3]")},
                  {"reglages.json", "new settings"},
                  {"favoris.json", "new favs"},
                  {"gaming.json", "new games"},
                  {"fichiers/fond-1.png", "new background"},
                  {"fichiers/logo-3.png", "new logo"},
                  {"fichiers/mon fond.png", "spaced"},
                  {"fichiers/reglages.json", "sneaky"},
                  {"icones/2.png", "new icon"},
                  {"icones/notes.txt", "not an icon"},
                  {"coffre.vesk", "new vault"},
                  {"coffre.idx", "new index"}});
}

// The source is deleted once staged, so apply_pending_restore has only the staged copy to work
// from and in.veskbak doesn't show up in tree comparisons. ASSERT_TRUE needs a void function, and
// a failure leaves this helper only, not the calling test.
void stage(const fs::path& root, const std::string& archive, bool vault) {
  put_file(root / "in.veskbak", archive);
  ASSERT_TRUE(stage_restore(root, root / "in.veskbak", vault));
  fs::remove(root / "in.veskbak");
}

TEST(Restore, NothingStagedDoesNothing) {
  TempDir d;
  old_state(d.path());
  const auto before = tree_of(d.path());
  // No value at all means that nothing was pending, which differs from a value whose result holds
  // an error.
  EXPECT_FALSE(apply_pending_restore(d.path()));
  EXPECT_EQ(tree_of(d.path()), before);
}

TEST(Restore, PutsTheArchiveInPlaceWhole) {
  TempDir d;
  old_state(d.path());
  stage(d.path(), new_archive(), true);
  auto out = apply_pending_restore(d.path());
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->result) << out->result.error();
  EXPECT_EQ(*out->result, std::vector<std::string>{kExt});
  // Comparing the whole tree also shows what is gone: icones/1.png is missing because the icon
  // folder is replaced and not merged, and no staged file remains.
  EXPECT_EQ(tree_of(d.path()), (std::map<std::string, std::string>{
                                   {"reglages.json", "new settings"},
                                   {"favoris.json", "new favs"},
                                   {"gaming.json", "new games"},
                                   {"coffre.vesk", "new vault"},
                                   {"coffre.idx", "new index"},
                                   {"icones/2.png", "new icon"},
                                   {"fond-1.png", "new background"},
                                   {"logo-3.png", "new logo"}}));
  // Once applied, the next start finds nothing to do.
  EXPECT_FALSE(apply_pending_restore(d.path()));
}

TEST(Restore, TheVaultOnlyWhenAskedAndInTheArchive) {
  // The vault is replaced only when the caller asked for it and the manifest declares it. These
  // are the three pairs where one or both fail. coffre.vesk is in the zip each time, so its
  // presence alone must not be enough, and the settings are restored regardless.
  for (auto [asked, in_manifest] : {std::pair{false, true}, std::pair{true, false}, std::pair{false, false}}) {
    TempDir d;
    old_state(d.path());
    stage(d.path(), new_archive(in_manifest), asked);
    auto out = apply_pending_restore(d.path());
    ASSERT_TRUE(out && out->result);
    EXPECT_EQ(get_file(d / "coffre.vesk"), "old vault") << asked << in_manifest;
    EXPECT_EQ(get_file(d / "coffre.idx"), "old index") << asked << in_manifest;
    EXPECT_EQ(get_file(d / "reglages.json"), "new settings");
  }
}

TEST(Restore, AnArchiveWithoutIconsKeepsTheCache) {
  TempDir d;
  old_state(d.path());
  // What the archive lacks stays as it was: without any icones entry the icon folder isn't swapped
  // for an empty one, and the favourites keep their old text.
  stage(d.path(), raw_zip({{"sauvegarde.json", test::manifest(false)}, {"reglages.json", "new"}}), false);
  auto out = apply_pending_restore(d.path());
  ASSERT_TRUE(out && out->result);
  EXPECT_EQ(get_file(d / "icones/1.png"), "old icon");
  EXPECT_EQ(get_file(d / "reglages.json"), "new");
  EXPECT_EQ(get_file(d / "favoris.json"), "old favs");
}

// A failure at any step leaves the folder exactly as it was, and the
// restore is not tried again.
TEST(Restore, AFailureAtAnyStepLeavesTheOldData) {
  // The step names are recorded from one successful run, so a step added to the restore later is
  // tested without keeping a list here.
  std::vector<std::string> steps;
  {
    TempDir d;
    old_state(d.path());
    stage(d.path(), new_archive(), true);
    apply_pending_restore(d.path(), [&](std::string_view s) {
      steps.emplace_back(s);
      return true;
    });
  }
  // With an empty list the loop below would pass without testing anything, so a callback that
  // stopped being called has to fail here.
  ASSERT_GT(steps.size(), 20u);
  for (const std::string& failing : steps) {
    TempDir d;
    old_state(d.path());
    // Taken before staging, so the comparison further down also demands that the staged archive
    // and its vault choice are gone after a failure.
    const auto before = tree_of(d.path());
    stage(d.path(), new_archive(), true);
    auto out = apply_pending_restore(d.path(), [&](std::string_view s) { return s != failing; });
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->result) << failing;
    EXPECT_EQ(tree_of(d.path()), before) << failing;
    EXPECT_FALSE(apply_pending_restore(d.path())) << failing;
  }
}

// The program dies in the middle: the next start puts the old files back.
TEST(Restore, ACrashMidwayIsRolledBackAtTheNextStart) {
  for (const char* crash_at : {"new reglages.json", "old gaming.json", "new icones", "new coffre.idx"}) {
    TempDir d;
    old_state(d.path());
    const auto before = tree_of(d.path());
    stage(d.path(), new_archive(), true);
    // The exception has to come out of apply_pending_restore, which leaves the next call with
    // nothing but the state on disk, as after a real crash.
    EXPECT_THROW(apply_pending_restore(d.path(),
                                       [&](std::string_view s) -> bool {
                                         if (s == crash_at) throw std::runtime_error("crash");
                                         return true;
                                       }),
                 std::runtime_error);
    // The old tree is back once this call returns, yet it reports no restore: the interrupted one
    // is given up, not resumed.
    EXPECT_FALSE(apply_pending_restore(d.path())) << crash_at;
    EXPECT_EQ(tree_of(d.path()), before) << crash_at;
  }
}

TEST(Restore, BadArchivesChangeNothing) {
  const std::string m = test::manifest(true);
  // The manifest and 10000 icons make 10001 entries, which has to be over the limit.
  std::vector<RawEntry> many{{"sauvegarde.json", m}};
  for (int i = 0; i < 10000; ++i) many.push_back({"icones/" + std::to_string(i) + ".png", "x"});
  const std::string good = new_archive();
  // Each case, and whether the check before the restart already refuses it
  // (a damaged entry is found only when it is read, at the start).
  struct Case {
    const char* what;
    std::string bytes;
    bool refused_by_check = true;
  };
  // A path that climbs, is absolute, goes a folder deeper or uses a backslash refuses the whole
  // archive, unlike the odd names in new_archive, which are merely dropped. In the damaged case a
  // sound favoris.json comes before the broken reglages.json, so a restore that put files in place
  // as it read them would leave new favourites behind.
  const Case cases[] = {
      {"not a zip", "just text"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"no manifest", raw_zip({{"reglages.json", "new"}})},
      {"manifest not json", raw_zip({{"sauvegarde.json", "{"}, {"reglages.json", "new"}})},
      {"other app", raw_zip({{"sauvegarde.json", test::manifest(true, "[]", "other")}, {"reglages.json", "new"}})},
      {"duplicates", raw_zip({{"sauvegarde.json", m}, {"reglages.json", "a"}, {"reglages.json", "b"}})},
      {"10 000 entries", raw_zip(many)},
      {"huge entry", raw_zip({{"sauvegarde.json", m}, {"reglages.json", std::string(17u << 20, ' ')}})},
      {"path up", raw_zip({{"sauvegarde.json", m}, {"icones/../reglages.json", "new"}})},
      {"absolute", raw_zip({{"sauvegarde.json", m}, {"/tmp/x", "new"}})},
      {"sub folder", raw_zip({{"sauvegarde.json", m}, {"fichiers/a/fond-1.png", "new"}})},
      {"backslash", raw_zip({{"sauvegarde.json", m}, {"..\\reglages.json", "new"}})},
      {"not utf-8", raw_zip({{"sauvegarde.json", m}, {"icones/\xff.png", "new"}})},
      {"damaged entry", raw_zip({{"sauvegarde.json", m}, {"favoris.json", "new favs"},
                                 {"reglages.json", "new", true}}), false},
  };
  for (const auto& [what, bytes, refused_by_check] : cases) {
    TempDir d;
    old_state(d.path());
    const auto before = tree_of(d.path());
    put_file(d / "x.veskbak", bytes);
    EXPECT_EQ(!check_backup(d / "x.veskbak", true), refused_by_check) << what;
    fs::remove(d / "x.veskbak");
    // Staging accepts the bytes even where check_backup has just refused them, so
    // apply_pending_restore has to make its own checks and can't rely on an earlier one.
    stage(d.path(), bytes, true);
    auto out = apply_pending_restore(d.path());
    ASSERT_TRUE(out) << what;
    ASSERT_FALSE(out->result) << what;
    EXPECT_FALSE(out->result.error().empty());
    EXPECT_EQ(tree_of(d.path()), before) << what;
  }
}

// The vault a restore would take, when it is bound to an account, comes
// with its seal, so that another account's vault can be refused; the list
// shows the same.
TEST(Restore, ABoundVaultComesWithItsSeal) {
  // checked is the seal check_backup should report and listed the one list_backups should report.
  // They differ only in the case where the vault isn't asked for: the restore wouldn't take it,
  // but the list still shows it.
  struct Case {
    const char* what;
    std::string vault;
    bool asked;
    std::optional<std::string> checked, listed;
  };
  const std::string seal(72, 's');
  const Case cases[] = {
      {"bound", test::vault_file_bytes(seal), true, seal, seal},
      {"not asked", test::vault_file_bytes(seal), false, std::nullopt, seal},
      {"not bound", test::vault_file_bytes(), true, std::nullopt, std::nullopt},
      {"first version", "VESKVLT1" + std::string(80, 'v'), true, std::nullopt, std::nullopt},
      {"damaged", "VESKVLT2", true, std::nullopt, std::nullopt},
  };
  for (const auto& [what, vault, asked, want_checked, want_listed] : cases) {
    TempDir d;
    put_file(d / "sauvegardes/a.veskbak",
             raw_zip({{"sauvegarde.json", test::manifest(true)}, {"coffre.vesk", vault}}));
    auto checked = check_backup(d / "sauvegardes/a.veskbak", asked);
    // A vault without a readable seal is no reason to refuse the archive. The first-version vault
    // and the one cut to eight bytes both pass the check and simply have no vault_seal.
    ASSERT_TRUE(checked) << what;
    EXPECT_EQ(checked->vault_seal, want_checked) << what;
    auto listed = list_backups(d.path());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].vault_seal, want_listed) << what;
  }
}

TEST(Restore, StagingWritesTheChoiceBesideTheArchive) {
  TempDir d;
  put_file(d / "a.veskbak", "bytes");
  ASSERT_TRUE(stage_restore(d.path(), d / "a.veskbak", true));
  EXPECT_EQ(get_file(d / "restaurer.veskbak"), "bytes");
  // The vault choice is a file of its own, so it outlasts the restart between staging and
  // applying.
  EXPECT_EQ(get_file(d / "restaurer.coffre"), "1");
  // restaurer.coffre from the first staging is still there at this point, so the failing call
  // below has to delete it, not just avoid writing one.
  fs::remove(d / "restaurer.veskbak");
  // A copy that fails leaves no choice behind without its archive.
  EXPECT_FALSE(stage_restore(d.path(), d / "missing.veskbak", false));
  EXPECT_FALSE(fs::exists(d / "restaurer.coffre"));
  EXPECT_FALSE(fs::exists(d / "restaurer.veskbak"));
}

// An id has to match as a whole: nothing is trimmed, lower-cased or taken out of a link. The last
// one has the right length but starts with z, outside the range a to p.
TEST(Restore, ExtensionIdsKeptOnlyWhenExact) {
  EXPECT_EQ(restorable_ext_ids({kExt, std::string(" ") + kExt, "https://chromewebstore.google.com/detail/x",
                                "AAAABBBBCCCCDDDDEEEEFFFFGGGGHHHH", "zzzzbbbbccccddddeeeeffffgggghhhh"}),
            std::vector<std::string>{kExt});
}

TEST(Import, NamedAfterTheArchivesCreation) {
  TempDir d;
  put_file(d / "a.veskbak", raw_zip({{"sauvegarde.json", test::manifest(false)}}));
  // The 5 is the time of the import and would give the stamp 19700101-000005. The name uses
  // 1700000000 from the manifest instead. Importing the same bytes again is allowed and takes the
  // next free number.
  auto a = import_backup(d.path(), d / "a.veskbak", 5);
  auto b = import_backup(d.path(), d / "a.veskbak", 5);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->name, "vesk-importee-20231114-221320.veskbak");
  EXPECT_EQ(b->name, "vesk-importee-20231114-221320-2.veskbak");
  EXPECT_EQ(a->created, 1700000000u);
  EXPECT_EQ(get_file(d / "sauvegardes" / a->name), get_file(d / "a.veskbak"));
  // The numbered file comes first because '-' precedes '.' in byte order.
  EXPECT_EQ(test::entries_of(d / "sauvegardes"), (std::vector<std::string>{b->name, a->name}));  // nothing else left
  // A negative, fractional or quoted creation time doesn't stop the import. The three archives
  // share one stamp, so later ones get a number and only the start of the name is compared.
  for (const char* created : {"-5", "1.5", "\"12\""}) {
    put_file(d / "c.veskbak",
             raw_zip({{"sauvegarde.json", std::string("{\"app\":\"vesk\",\"created\":") + created + "}"}}));
    auto c = import_backup(d.path(), d / "c.veskbak", 0);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->name.starts_with("vesk-importee-19700101-000000")) << created;
  }
}

TEST(Import, NotABackupIsRefused) {
  TempDir d;
  put_file(d / "a.veskbak", raw_zip({{"sauvegarde.json", test::manifest(false, "[]", "other")}}));
  auto r = import_backup(d.path(), d / "a.veskbak", 5);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Ce fichier n'est pas une sauvegarde de vesk.");
  EXPECT_FALSE(fs::exists(d / "sauvegardes/vesk-importee-19700101-000005.veskbak"));
}

TEST(Restore, ABackupWrittenHereRestoresHere) {
  TempDir d;
  old_state(d.path());
  BackupJob j;
  j.root = d.path();
  j.kind = "manuelle";
  // Settings, favourites and games are taken from the text in the job, not from disk, where
  // reglages.json says something else. The vault, the background and the icons are read from the
  // data folder, and the icons need no mention in the job.
  j.settings = "kept settings";
  j.favs = "kept favs";
  j.games = "kept games";
  j.look_files = {"fond-1.png"};
  j.vault_file = d / "coffre.vesk";
  auto written = write_backup(j, 9);
  ASSERT_TRUE(written);
  const auto snapshot = tree_of(d.path());
  // Altering the data after the backup makes sure that the values checked at the end can only come
  // from the archive.
  put_file(d / "reglages.json", "changed");
  put_file(d / "coffre.vesk", "changed vault");
  fs::remove_all(d / "icones");
  ASSERT_TRUE(stage_restore(d.path(), d / "sauvegardes" / written->info.name, true));
  auto out = apply_pending_restore(d.path());
  ASSERT_TRUE(out && out->result);
  // Not const, because operator[] of std::map may insert. A missing file reads as an empty string
  // and fails its comparison.
  auto now = tree_of(d.path());
  EXPECT_EQ(now["reglages.json"], "kept settings");
  EXPECT_EQ(now["coffre.vesk"], "old vault");
  EXPECT_EQ(now["icones/1.png"], "old icon");
  EXPECT_EQ(now["fond-1.png"], "old background");
}

}  // namespace
}  // namespace vesk
