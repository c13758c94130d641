/*
 * Makes archives with write_backup and reads them back through libzip directly, so the result is
 * judged independently of the project's own reader. job_at supplies a minimal job, and the tests
 * add look files, extension ids, a vault or another kind. write_backup names the archive after the
 * time it is given, fills it in a fixed order, and returns its description along with the
 * automatic backups it pruned. The later tests cover the limits: oversized files stay out, a
 * failed write leaves nothing behind, and check_backup accepts what was written.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <ctime>

#include "backup/backup_check.h"
#include "backup/backup_format.h"
#include "backup/backup_list.h"
#include "backup/backup_write.h"
#include "backup_support.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test::get_file;
using test::put_file;
using test::TempDir;

struct Entry {
  std::string name;
  std::string bytes;
  std::uint16_t method = 0;
  std::time_t mtime = 0;
};

// Returns the entries in index order, which is the order the tests compare. A failed open is
// recorded with EXPECT and followed by an early return, since ASSERT can't be used in a function
// that returns a value.
std::vector<Entry> read_entries(const fs::path& archive) {
  int err = 0;
  // ZIP_CHECKCONS adds libzip's stricter consistency checks, so headers that contradict each other
  // fail the open.
  zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  EXPECT_NE(z, nullptr);
  std::vector<Entry> out;
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, i, 0, &st);
    // st.size is the unpacked size, so the buffer is exactly as long as the data zip_fread
    // delivers.
    Entry e{st.name, std::string(st.size, '\0'), st.comp_method};
    zip_file_t* f = zip_fopen_index(z, i, 0);
    zip_fread(f, e.bytes.data(), e.bytes.size());
    zip_fclose(f);
    e.mtime = st.mtime;
    out.push_back(std::move(e));
  }
  // Starts at -1, so the 0 expected below can only have been set by libzip.
  int comment_len = -1;
  zip_get_archive_comment(z, &comment_len, 0);
  EXPECT_EQ(comment_len, 0);
  zip_discard(z);
  return out;
}

// 1980-01-01 00:00 as the archive library reads an MS-DOS stamp (local time).
std::time_t dos_epoch() {
  // tm_year counts from 1900, so 80 means 1980, and tm_mon stays 0 for January. With tm_isdst at
  // -1, mktime works out daylight saving for the local zone itself.
  std::tm tm{};
  tm.tm_year = 80;
  tm.tm_mday = 1;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

BackupJob job_at(const fs::path& root, const char* kind = "manuelle") {
  BackupJob j;
  j.root = root;
  j.kind = kind;
  j.settings = "{\"theme\": \"rose\"}";
  j.favs = "{\"next\": 1}";
  j.games = "{\"list\": []}";
  return j;
}

TEST(BackupWrite, EntriesInOrderCompressedAndStamped) {
  TempDir d;
  put_file(d / "fond-2.png", "background");
  put_file(d / "logo-1.png", "logo");
  put_file(d / "mon fond.png", "spaced");
  put_file(d / "icones/1.png", "icon1");
  put_file(d / "icones/g2.ico", "icon2");
  put_file(d / "icones/bad name.png", "skipped");
  put_file(d / "coffre.vesk", "vault bytes");
  put_file(d / "coffre.idx", "index bytes");
  BackupJob j = job_at(d.path());
  // Only two of these six go in, sorted by name and not in the order asked. The repeated logo
  // counts once; the name with a space, the path leading out of the folder and the missing file
  // are passed over without failing the backup.
  j.look_files = {"logo-1.png", "fond-2.png", "logo-1.png", "mon fond.png", "../coffre.vesk", "missing.png"};
  j.exts = {"aaaabbbbccccddddeeeeffffgggghhhh"};
  // Naming the vault file is enough: coffre.idx beside it goes in as well.
  j.vault_file = d / "coffre.vesk";
  auto written = write_backup(j, 1700000000);
  ASSERT_TRUE(written) << written.error();
  const std::string name = written->info.name;
  EXPECT_EQ(name, "vesk-manuelle-20231114-221320.veskbak");
  auto entries = read_entries(d / "sauvegardes" / name);
  std::vector<std::string> names;
  for (const Entry& e : entries) {
    names.push_back(e.name);
    EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name;
    // The stamp is fixed although the backup is made at 1700000000, so the real time is found only
    // in the manifest and the archive's name.
    EXPECT_EQ(e.mtime, dos_epoch()) << e.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"sauvegarde.json", "reglages.json", "favoris.json", "gaming.json",
                                             "fichiers/fond-2.png", "fichiers/logo-1.png", "icones/1.png",
                                             "icones/g2.ico", "coffre.vesk", "coffre.idx"}));
  EXPECT_EQ(entries[0].bytes, manifest_text(1700000000, j.exts, "manuelle", true));
  EXPECT_EQ(entries[1].bytes, *j.settings);
  EXPECT_EQ(entries[4].bytes, "background");
  EXPECT_EQ(entries[8].bytes, "vault bytes");
  EXPECT_EQ(test::entries_of(d / "sauvegardes"), std::vector<std::string>{name});
  // What the list shows of it comes with it, as the folder would give it.
  EXPECT_EQ(written->info.kind, "manuelle");
  EXPECT_EQ(written->info.created, 1700000000u);
  EXPECT_TRUE(written->info.vault);
  EXPECT_EQ(written->info.exts, 1u);
  EXPECT_EQ(written->info.size, fs::file_size(d / "sauvegardes" / name));
}

TEST(BackupWrite, VaultAskedButAbsentIsSaidSo) {
  TempDir d;
  BackupJob j = job_at(d.path());
  // The vault is named but not on disk. The backup still succeeds, and its manifest says false, so
  // a later restore won't expect a vault. Settings that were reset give no entry at all, which
  // moves favoris.json up to index 1.
  j.vault_file = d / "coffre.vesk";
  j.settings.reset();
  auto written = write_backup(j, 5);
  ASSERT_TRUE(written);
  auto entries = read_entries(d / "sauvegardes" / written->info.name);
  ASSERT_EQ(entries.size(), 3u);  // manifest, favourites, games
  EXPECT_EQ(entries[0].bytes, manifest_text(5, {}, "manuelle", false));
  EXPECT_EQ(entries[1].name, "favoris.json");
}

TEST(BackupWrite, LargeBackgroundIsLeftOut) {
  TempDir d;
  {
    // The temporary stream creates an empty file and closes it at the end of the statement;
    // resize_file then stretches it to 50 MiB without the test having to write that much.
    std::ofstream(d / "fond-1.mp4");
    fs::resize_file(d / "fond-1.mp4", 50u << 20);
  }
  put_file(d / "logo-1.png", "logo");
  BackupJob j = job_at(d.path());
  j.look_files = {"fond-1.mp4", "logo-1.png"};
  auto written = write_backup(j, 5);
  ASSERT_TRUE(written);
  auto entries = read_entries(d / "sauvegardes" / written->info.name);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[4].name, "fichiers/logo-1.png");
}

TEST(BackupWrite, TwoInTheSameSecond) {
  TempDir d;
  auto a = write_backup(job_at(d.path()), 0);
  auto b = write_backup(job_at(d.path()), 0);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->info.name, "vesk-manuelle-19700101-000000.veskbak");
  EXPECT_EQ(b->info.name, "vesk-manuelle-19700101-000000-2.veskbak");
}

TEST(BackupWrite, EighthAutomaticBackupPrunesTheOldest) {
  TempDir d;
  ASSERT_TRUE(write_backup(job_at(d.path(), "manuelle"), 1));
  ASSERT_TRUE(write_backup(job_at(d.path(), "avant"), 2));
  // Times 100 to 106 give the seven automatic backups that may stay, so the eighth at 107 pushes
  // out the one from second 100, stamped 00:01:40. The two of other kinds are older still but are
  // left alone, which makes 7 + 2 = 9 in the list.
  for (std::uint64_t t = 100; t < 107; ++t) ASSERT_TRUE(write_backup(job_at(d.path(), "auto"), t));
  auto eighth = write_backup(job_at(d.path(), "auto"), 107);
  ASSERT_TRUE(eighth);
  EXPECT_EQ(eighth->pruned, std::vector<std::string>{"vesk-auto-19700101-000140.veskbak"});
  auto list = list_backups(d.path());
  ASSERT_EQ(list.size(), 9u);
  std::size_t autos = 0;
  for (const BackupInfo& b : list) {
    if (b.kind == "auto") {
      ++autos;
      EXPECT_GE(b.created, 101u);
    }
  }
  EXPECT_EQ(autos, 7u);
}

// What cannot be restored does not go in: the archive stays within the
// limits the check of a restore holds it to, and restores.
TEST(BackupWrite, StaysWithinWhatARestoreAccepts) {
  TempDir d;
  // The icons alone go past the entry limit by 100, so the writer has to stop adding them while
  // still counting the manifest, favourites and games.
  for (std::size_t i = 0; i < kBackupMaxEntries + 100; ++i)
    put_file(d / "icones" / (std::to_string(i) + ".png"), "icon");
  BackupJob j = job_at(d.path());
  j.settings = std::string(kBackupSideFileMax + 1, ' ');
  auto written = write_backup(j, 5);
  ASSERT_TRUE(written) << written.error();
  const fs::path archive = d / "sauvegardes" / written->info.name;
  auto entries = read_entries(archive);
  ASSERT_EQ(entries.size(), kBackupMaxEntries);
  EXPECT_EQ(entries[1].name, "favoris.json");  // the settings, too large, stayed out
  auto checked = check_backup(archive, true);
  ASSERT_TRUE(checked) << checked.error();
  // items doesn't include the manifest, hence one less than the number of entries.
  EXPECT_EQ(checked->items.size(), kBackupMaxEntries - 1);
}

TEST(BackupWrite, LeftoversOfInterruptedBackupsGoAtStart) {
  TempDir d;
  auto written = write_backup(job_at(d.path()), 5);
  ASSERT_TRUE(written);
  // Leftovers have something after .veskbak, or .tmp in its place. The finished archive ends in
  // .veskbak and notes.txt doesn't follow the naming at all, so both stay.
  for (const char* leftover : {"vesk-manuelle-19700101-000006.veskbak.Xa9b2c", "vesk-importee-19700101-000000.veskbak.tmp",
                               "vesk-auto-19700101-000000.tmp"})
    put_file(d / "sauvegardes" / leftover, "half");
  put_file(d / "sauvegardes/notes.txt", "the person's");
  remove_backup_leftovers(d.path());
  EXPECT_EQ(test::entries_of(d / "sauvegardes"), (std::vector<std::string>{"notes.txt", written->info.name}));
}

// A disk that fills up mid-archive: the file size limit makes every write
// past it fail as a full disk would.
TEST(BackupWrite, FullDiskLeavesNothingAndKeepsOlderBackups) {
  TempDir d;
  ASSERT_TRUE(write_backup(job_at(d.path()), 1));
  // The content must not compress well: 1 MiB of one repeated byte would shrink to about 1 KiB and
  // never reach the 64 KiB limit.
  put_file(d / "fond-1.png", test::noise(1 << 20));
  BackupJob j = job_at(d.path());
  j.look_files = {"fond-1.png"};
  // The lambda limits the lifetime of full to this one call, so the limit covers neither the files
  // prepared above nor the checks below.
  auto r = [&] {
    test::FileSizeLimit full(64 << 10);
    return write_backup(j, 2);
  }();

  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
  EXPECT_EQ(test::entries_of(d / "sauvegardes"),
            std::vector<std::string>{"vesk-manuelle-19700101-000001.veskbak"});
}

}  // namespace
}  // namespace vesk
