// Backups in the running browser on the fake backend: a backup made from
// the page, the restore that saves first, stages and restarts, the start
// that puts the archive in place, the automatic backup, export and import.
#include <fstream>

#include "backup/backup_list.h"
#include "backup/backup_restore.h"
#include "browser_fixture.h"
#include "common/loopback_server.h"
#include "main/backup/backup_feature.h"
#include "settings/settings_file.h"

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
  // Searches all scripts the bar has run since it was made, so a message from an earlier step of
  // the same test also matches.
  bool toasted(const std::string& text) {
    for (const auto& s : bar()->scripts)
      if (s.find("veskToast(") != std::string::npos && s.find(text) != std::string::npos) return true;
    return false;
  }
  // Lets the worker write the archive and hand BackupDone over.
  void settle() {
    // Allows 400 rounds of 25 ms, about ten seconds. busy is cleared when the loop handles the
    // worker's result, hence the Wake in each round.
    for (int i = 0; i < 400 && state->backup.busy; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      platform.fake_loop.deliver(LoopEvent::Wake);
    }
    // An ASSERT in a helper leaves the helper and not the test, so later checks still run after
    // this failure.
    ASSERT_FALSE(state->backup.busy) << "the backup never ended";
  }
  std::vector<BackupInfo> list() { return list_backups(root); }
  // The clock can be replaced only after start() has built the state. This is in time for the
  // automatic backup, which comes later, when a test advances the loop.
  void start_at(std::uint64_t secs) {
    start();
    state->backup.clock = [secs] { return secs; };
  }
};

TEST_F(BackupFeatureTest, ABackupFromThePageHoldsTheSettingsInMemory) {
  start_at(1700000000);
  shell(R"({"cmd":"theme","id":"rose"})");
  shell(R"({"cmd":"backup.create","vault":"yes"})");
  EXPECT_TRUE(state->backup.busy);
  shell(R"({"cmd":"backup.create"})");  // ignored while one is written
  settle();
  EXPECT_TRUE(toasted("Sauvegarde créée"));
  auto l = list();
  // A single entry shows that the second request was dropped and not queued.
  ASSERT_EQ(l.size(), 1u);
  // The stamp is the clock in UTC: 1700000000 is 14 November 2023, 22:13:20.
  EXPECT_EQ(l[0].name, "vesk-manuelle-20231114-221320.veskbak");
  EXPECT_EQ(l[0].kind, "manuelle");
  // The settings file written for the backup is the one in memory.
  EXPECT_EQ(read_all(root / "reglages.json"), settings_text(state->settings));
  EXPECT_EQ(state->settings.theme, "rose");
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
  // The archive is checked before the saving step, so a refused file starts no backup and stages
  // nothing.
  EXPECT_FALSE(state->backup.busy);
  EXPECT_FALSE(state->lifecycle.restart);
  EXPECT_FALSE(fs::exists(root / "restaurer.veskbak"));
  EXPECT_TRUE(toasted("Ce fichier n'est pas une sauvegarde de vesk."));
  // Names from the page that do not resolve do nothing.
  for (const char* n : {"../reglages.json", "x.zip", "missing.veskbak"}) {
    // The three names fail for different reasons: one leaves the folder, one has the wrong
    // extension and one does not exist.
    shell(std::string(R"({"cmd":"backup.restore","name":")") + n + R"("})");
    shell(std::string(R"({"cmd":"backup.delete","name":")") + n + R"("})");
    EXPECT_FALSE(state->backup.busy) << n;
  }
  // Still there after the refused restore and the failed deletes. The valid name that follows does
  // remove it.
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
  // The command only opens the dialog. Nothing is written until the answer is given and the loop
  // delivers it.
  ASSERT_EQ(platform.fake_system.dialogs.size(), 1u);
  EXPECT_EQ(platform.fake_system.dialogs[0].kind, DialogKind::Save);
  EXPECT_EQ(platform.fake_system.dialogs[0].file_name, name);
  EXPECT_EQ(platform.fake_system.dialogs[0].filters.at(0).extensions, std::vector<std::string>{"veskbak"});
  platform.fake_system.answer_dialog(root / "out.veskbak");
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_TRUE(toasted("Sauvegarde exportée"));
  EXPECT_EQ(read_all(root / "out.veskbak"), read_all(root / "sauvegardes" / name));

  shell(R"({"cmd":"backup.import"})");
  platform.fake_system.answer_dialog(root / "out.veskbak");
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_TRUE(toasted("Sauvegarde importée"));
  // The imported copy does not keep its file name: it is renamed with its own kind and the clock's
  // time.
  EXPECT_TRUE(fs::exists(root / "sauvegardes/vesk-importee-20231114-221320.veskbak"));

  // These two letters begin a zip file, but they are not enough to pass as an archive.
  std::ofstream(root / "other.veskbak") << "PK";
  shell(R"({"cmd":"backup.import"})");
  platform.fake_system.answer_dialog(root / "other.veskbak");
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_TRUE(toasted("Ce fichier n'est pas une sauvegarde de vesk."));
  // The exported backup and its imported copy, without the refused file.
  EXPECT_EQ(list().size(), 2u);

  shell(R"({"cmd":"backup.folder"})");
  ASSERT_EQ(platform.fake_system.shown_in_folder.size(), 1u);
  // The path shown lies inside the backup folder, so its parent is compared.
  EXPECT_EQ(platform.fake_system.shown_in_folder[0].parent_path(), root / "sauvegardes");
}

}  // namespace
}  // namespace vesk::testing
