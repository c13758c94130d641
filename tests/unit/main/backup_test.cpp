// Backups in the running browser on the fake backend: a backup made from
// the page, the restore that saves first, stages and restarts, the start
// that puts the archive in place, the automatic backup, export and import.
#include <fstream>
#include <set>

#include "backup/backup_list.h"
#include "backup/backup_restore.h"
#include "browser_fixture.h"
#include "common/loopback_server.h"
#include "main/backup/backup_feature.h"
#include "main/state/snapshots.h"
#include "settings/settings_file.h"
#include "unit/backup/backup_support.h"
#include "util/zip_read.h"
#include "vault/binding.h"

namespace vesk::testing {
namespace {

namespace fs = std::filesystem;

// Reads in binary so archives compare byte for byte. A file that cannot be opened gives an empty
// string.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class BackupFeatureTest : public BrowserTest {
 protected:
  bool toasted(const std::string& text) {
    for (const auto& s : bar()->scripts)
      if (s.find("veskToast(") != std::string::npos && s.find(text) != std::string::npos) return true;
    return false;
  }
  // Lets the workers (an archive written, a restore checked and staged, a
  // copy in or out) hand their results over.
  void settle() {
    wait_for_workers([&] { return !state->backup.busy && state->backup.copies == 0; }, "the backup work never ended");
  }
  // One entry of an archive of the backup folder, or "" when it has none.
  std::string entry_of(const std::string& archive, const std::string& entry) {
    ZipPtr zip = open_zip_file(root / "sauvegardes" / archive);
    if (!zip) return "";
    const zip_int64_t i = zip_name_locate(zip.get(), entry.c_str(), 0);
    if (i < 0) return "";
    return read_zip_entry(zip.get(), static_cast<zip_uint64_t>(i), 1 << 20).value_or("");
  }
  std::vector<BackupInfo> list() { return list_backups(root); }
  void start_at(std::uint64_t secs) {
    start();
    state->backup.clock = [secs] { return secs; };
  }
};

TEST_F(BackupFeatureTest, ABackupFromThePageHoldsTheSettingsInMemory) {
  start_at(1700000000);
  shell(R"({"cmd":"theme","id":"rose"})");
  // What is on disk is not what goes in: the archive takes the settings
  // the browser holds.
  std::ofstream(root / "reglages.json") << R"({"theme":"noir"})";
  shell(R"({"cmd":"backup.create","vault":"yes"})");
  EXPECT_TRUE(state->backup.busy);
  shell(R"({"cmd":"backup.create"})");  // ignored while one is written
  settle();
  EXPECT_TRUE(toasted("Sauvegarde créée"));
  auto l = list();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].name, "vesk-manuelle-20231114-221320.veskbak");
  EXPECT_EQ(l[0].kind, "manuelle");
  EXPECT_EQ(state->settings.theme, "rose");
  EXPECT_EQ(entry_of(l[0].name, "reglages.json"), settings_text(state->settings));
  EXPECT_EQ(read_all(root / "reglages.json"), R"({"theme":"noir"})");
  // The page's list has it without reading the folder again.
  const Json page = Json::parse(panel_snapshot(*state)["backup"].dump());
  ASSERT_EQ(page["list"].size(), 1u);
  EXPECT_EQ(page["list"][0]["name"], l[0].name);
  EXPECT_EQ(page["list"][0]["size"], l[0].size);
}

// Without its safety backup a restore does not go on: the failure is shown,
// nothing is staged and the browser keeps running.
TEST_F(BackupFeatureTest, AFailedSafetyBackupStopsTheRestore) {
  start_at(1700000000);
  shell(R"({"cmd":"backup.create","vault":false})");
  settle();
  const std::string name = list().at(0).name;
  // A background that no longer fits: the file size limit makes the
  // safety backup fail as a full disk would.
  std::ofstream(root / "fond-1.png", std::ios::binary) << test::noise(1 << 20);
  state->settings.bg_image = "fond-1.png";
  {
    test::FileSizeLimit full(64 << 10);
    shell(R"({"cmd":"backup.restore","name":")" + name + R"("})");
    settle();
  }

  EXPECT_TRUE(toasted("Échec : "));
  EXPECT_FALSE(toasted("Restauration : vesk redémarre"));
  EXPECT_FALSE(state->lifecycle.restart);
  EXPECT_FALSE(state->backup.pending_restore);
  EXPECT_FALSE(fs::exists(root / "restaurer.veskbak"));
  EXPECT_FALSE(fs::exists(root / "restaurer.coffre"));
  EXPECT_EQ(list().size(), 1u);
}

TEST_F(BackupFeatureTest, RestoreSavesFirstStagesAndRestarts) {
  start_at(1700000000);
  shell(R"({"cmd":"theme","id":"rose"})");
  shell(R"({"cmd":"backup.create","vault":false})");
  settle();
  const std::string name = list().at(0).name;
  // A theme that differs from the archived one lets the next start show which settings it read.
  shell(R"({"cmd":"theme","id":"papier"})");
  // Moved on by 100 seconds, so the backup made before the restore has a later time than the first
  // one.
  state->backup.clock = [] { return std::uint64_t(1700000100); };
  shell(R"({"cmd":"backup.restore","name":")" + name + R"("})");
  settle();
  EXPECT_TRUE(state->lifecycle.restart);
  EXPECT_TRUE(toasted("Restauration : vesk redémarre"));
  EXPECT_TRUE(fs::exists(root / "restaurer.veskbak"));
  // The request's choice about the vault is kept beside the staged archive, because the archive is
  // put in place by the next start; false is written as 0.
  EXPECT_EQ(read_all(root / "restaurer.coffre"), "0");
  auto l = list();
  ASSERT_EQ(l.size(), 2u);
  // The backup made just before the restore is listed ahead of the older one.
  EXPECT_EQ(l[0].kind, "avant");

  // The next start: the archive's settings are read, not the later ones.
  state.reset();
  // Runs on the same root, where the staged archive waits. The start reads the archive's settings
  // and clears away both the archive and its work folder.
  start();
  EXPECT_EQ(state->settings.theme, "rose");
  EXPECT_FALSE(fs::exists(root / "restaurer.veskbak"));
  EXPECT_FALSE(fs::exists(root / "restauration"));
  ASSERT_TRUE(state->backup.restored);
  EXPECT_TRUE(state->backup.restored->result);
  // No automatic backup at the start right after a restore.
  platform.fake_loop.advance(Millis(10000));
  EXPECT_FALSE(state->backup.busy);
}

// A store extension listed in the archive but gone from this machine is
// asked of the store again once the restored browser runs.
TEST_F(BackupFeatureTest, ARestoredStoreExtensionThatIsGoneIsInstalledAgain) {
  const std::string id(32, 'c');
  const fs::path folder = data_dir_at(root).extensions_dir / id;
  fs::create_directories(folder);
  std::ofstream(folder / "manifest.json") << R"({"name":"Gamma","version":"1.0","manifest_version":3})";
  start_at(1700000000);
  shell(R"({"cmd":"backup.create","vault":false})");
  settle();
  shell(R"({"cmd":"backup.restore","name":")" + list().at(0).name + R"("})");
  settle();
  // Waits for the background work to end before the state goes and the folder is deleted, so
  // nothing is still using those files.
  state->workers.finish(std::chrono::seconds(20));
  state.reset();
  fs::remove_all(folder);

  // Answers 404 to everything. The test needs to see the request arrive, not a successful install.
  test::LoopbackServer store([](const test::SeenRequest&) { return test::Reply::text("", 404); });
  // Set before start() so the requests go to the local server from the first one on.
  before_loop = [&](AppState& s) { s.extensions.endpoints.search_origin = s.extensions.endpoints.update_origin = store.origin(); };
  start();
  auto asked = [&] {
    for (const auto& r : store.requests())
      if (r.target.find(id) != std::string::npos) return true;
    return false;
  };
  // Waits for the request and also for the end of the work: stopping at the request would leave
  // the refused install still running when busy is checked.
  for (int i = 0; i < 400 && !(asked() && !state->extensions.busy); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    platform.fake_loop.deliver(LoopEvent::Wake);
  }
  EXPECT_TRUE(asked());
  EXPECT_TRUE(state->backup.to_reinstall.empty());
  EXPECT_FALSE(state->extensions.busy);
}

TEST_F(BackupFeatureTest, ABadArchiveIsRefusedBeforeAnythingChanges) {
  start_at(5);
  fs::create_directories(root / "sauvegardes");
  std::ofstream(root / "sauvegardes/x.veskbak") << "not an archive";
  shell(R"({"cmd":"backup.restore","name":"x.veskbak","vault":true})");
  settle();
  EXPECT_FALSE(state->lifecycle.restart);
  EXPECT_FALSE(fs::exists(root / "restaurer.veskbak"));
  EXPECT_TRUE(toasted("Ce fichier n'est pas une sauvegarde de vesk."));
  // Names from the page that do not resolve do nothing.
  for (const char* n : {"../reglages.json", "x.zip", "missing.veskbak"}) {
    shell(std::string(R"({"cmd":"backup.restore","name":")") + n + R"("})");
    shell(std::string(R"({"cmd":"backup.delete","name":")") + n + R"("})");
    EXPECT_FALSE(state->backup.busy) << n;
  }
  EXPECT_TRUE(fs::exists(root / "sauvegardes/x.veskbak"));
  shell(R"({"cmd":"backup.delete","name":"x.veskbak"})");
  EXPECT_FALSE(fs::exists(root / "sauvegardes/x.veskbak"));
}

TEST_F(BackupFeatureTest, AutomaticBackupOncePerTwentyHours) {
  start_at(1700000000);
  // Six seconds are enough for the automatic backup to come due after a start.
  platform.fake_loop.advance(Millis(6000));
  settle();
  ASSERT_EQ(list().size(), 1u);
  EXPECT_EQ(list()[0].kind, "auto");
  EXPECT_TRUE(list()[0].vault == false);  // no vault file yet
  state.reset();
  // Nineteen hours after the first backup is below the limit of twenty, so this start makes none.
  // The one at twenty-one hours does.
  start_at(1700000000 + 19 * 3600);
  platform.fake_loop.advance(Millis(6000));
  EXPECT_FALSE(state->backup.busy);
  EXPECT_EQ(list().size(), 1u);
  state.reset();
  start_at(1700000000 + 21 * 3600);
  platform.fake_loop.advance(Millis(6000));
  settle();
  EXPECT_EQ(list().size(), 2u);
  // Switched off: none.
  shell(R"({"cmd":"backup.auto","on":false})");
  EXPECT_FALSE(state->settings.backup_auto);
  state.reset();
  // This is 29 hours after the last backup, so one would be due. Its absence shows that the switch
  // was saved and outlived the restart.
  start_at(1700000000 + 50 * 3600);
  platform.fake_loop.advance(Millis(6000));
  EXPECT_FALSE(state->backup.busy);
}

TEST_F(BackupFeatureTest, ExportImportAndFolder) {
  start_at(1700000000);
  shell(R"({"cmd":"backup.create"})");
  settle();
  const std::string name = list().at(0).name;
  shell(R"({"cmd":"backup.export","name":")" + name + R"("})");
  ASSERT_EQ(platform.fake_system.dialogs.size(), 1u);
  EXPECT_EQ(platform.fake_system.dialogs[0].kind, DialogKind::Save);
  EXPECT_EQ(platform.fake_system.dialogs[0].file_name, name);
  EXPECT_EQ(platform.fake_system.dialogs[0].filters.at(0).extensions, std::vector<std::string>{"veskbak"});
  platform.fake_system.answer_dialog(root / "out.veskbak");
  platform.fake_loop.deliver(LoopEvent::Wake);
  settle();
  EXPECT_TRUE(toasted("Sauvegarde exportée"));
  EXPECT_EQ(read_all(root / "out.veskbak"), read_all(root / "sauvegardes" / name));

  (void)panel_snapshot(*state);  // the page's list is read now, before the import
  shell(R"({"cmd":"backup.import"})");
  platform.fake_system.answer_dialog(root / "out.veskbak");
  platform.fake_loop.deliver(LoopEvent::Wake);
  settle();
  EXPECT_TRUE(toasted("Sauvegarde importée"));
  EXPECT_TRUE(fs::exists(root / "sauvegardes/vesk-importee-20231114-221320.veskbak"));

  std::ofstream(root / "other.veskbak") << "PK";
  shell(R"({"cmd":"backup.import"})");
  platform.fake_system.answer_dialog(root / "other.veskbak");
  platform.fake_loop.deliver(LoopEvent::Wake);
  settle();
  EXPECT_TRUE(toasted("Ce fichier n'est pas une sauvegarde de vesk."));
  EXPECT_EQ(list().size(), 2u);
  // The page's list gained the import without reading the folder again.
  const Json page = Json::parse(panel_snapshot(*state)["backup"].dump());
  std::set<std::string> names;
  for (const Json& b : page["list"]) names.insert(b["name"].get<std::string>());
  EXPECT_EQ(names, (std::set<std::string>{name, "vesk-importee-20231114-221320.veskbak"}));

  shell(R"({"cmd":"backup.folder"})");
  ASSERT_EQ(platform.fake_system.shown_in_folder.size(), 1u);
  EXPECT_EQ(platform.fake_system.shown_in_folder[0].parent_path(), root / "sauvegardes");

  shell(R"({"cmd":"backup.delete","name":"vesk-importee-20231114-221320.veskbak"})");
  const Json after = Json::parse(panel_snapshot(*state)["backup"].dump());
  ASSERT_EQ(after["list"].size(), 1u);
  EXPECT_EQ(after["list"][0]["name"], name);
}

// A vault bound to another account would not open here: its archive is
// flagged in the page's list and its restore with the vault refused, with
// nothing changed. A vault bound to this account is not flagged.
TEST_F(BackupFeatureTest, AnotherAccountsVaultIsFlaggedAndNotRestored) {
  fake::FakeSecretStore other;
  other.key.emplace();
  other.key->fill(1);
  auto theirs = protect_secret(&other, make_machine_secret());
  auto mine = protect_secret(&platform.fake_store, make_machine_secret());
  ASSERT_TRUE(theirs && mine);
  auto archive = [](const std::string& seal) {
    return test::raw_zip({{"sauvegarde.json", test::manifest(true)},
                          {"reglages.json", R"({"theme":"rose"})"},
                          {"coffre.vesk", test::vault_file_bytes(seal)}});
  };
  fs::create_directories(root / "sauvegardes");
  std::ofstream(root / "sauvegardes/theirs.veskbak", std::ios::binary) << archive(*theirs);
  std::ofstream(root / "sauvegardes/mine.veskbak", std::ios::binary) << archive(*mine);
  start_at(1700000000);
  auto foreign = [&] {
    std::map<std::string, bool> out;
    for (int i = 0; i < 400; ++i) {
      const Json page = Json::parse(panel_snapshot(*state)["backup"].dump());
      if (!state->backup.seals_looked_at) {
        for (const Json& b : page["list"]) out[b["name"].get<std::string>()] = b["foreign"].get<bool>();
        EXPECT_EQ(page["foreign_text"], "Ce coffre est lié à un autre PC ou un autre compte.");
        return out;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      platform.fake_loop.deliver(LoopEvent::Wake);
    }
    return out;
  };
  EXPECT_EQ(foreign(), (std::map<std::string, bool>{{"mine.veskbak", false}, {"theirs.veskbak", true}}));

  shell(R"({"cmd":"backup.restore","name":"theirs.veskbak","vault":true})");
  settle();
  EXPECT_TRUE(toasted("Ce coffre est lié à un autre PC ou un autre compte."));
  EXPECT_FALSE(state->lifecycle.restart);
  EXPECT_FALSE(fs::exists(root / "restaurer.veskbak"));
  EXPECT_EQ(list().size(), 2u);  // no safety backup either
}

}  // namespace
}  // namespace vesk::testing
