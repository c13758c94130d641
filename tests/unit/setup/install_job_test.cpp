// Installing into a temporary home and taking it away again: what lands
// where, what the record lists, and that the uninstaller removes exactly that
// and nothing of the person's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>
#include <set>

#include "setup/install_job.h"
#include "setup/setup_texts.h"
#include "util/files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using namespace setup_texts;

// The real file system, except that writes under `refused` fail as a
// read-only folder would (the tests may run with every right).
class Files final : public SetupFiles {
 public:
  // The disk gets this lambda as its tool runner, so a tool's name is noted in tools and nothing
  // is started here. It captures this, so the object has to stay where it was built.
  Files() : disk_(disk_setup_files([this](const std::string& name, const std::vector<std::string>& args) {
      tools.push_back(name);
      // The menu tool writes its cache into the folder it is given.
      if (name == "update-desktop-database") std::ofstream(fs::path(args.back()) / "mimeinfo.cache") << "[MIME Cache]\n";
      return true;
    })) {}
  std::vector<fs::path> refused;
  std::vector<std::string> tools;
  int copies = 0;

  // Compares the paths as text, without touching the disk. With /h/.local refused, /h/.local/opt
  // gives "opt" and is refused, /h/.local itself gives "." and is refused too, while /h/Downloads
  // gives "../Downloads" and passes.
  bool refuses(const fs::path& p) const {
    for (const fs::path& r : refused) {
      auto rel = p.lexically_relative(r);
      if (!rel.empty() && *rel.begin() != "..") return true;
    }
    return false;
  }
  Result<void> make_folder(const fs::path& d) override {
    if (refuses(d)) return fail("Permission denied");
    return disk_->make_folder(d);
  }
  Result<void> write_file(const fs::path& t, std::string_view b, bool x) override {
    if (refuses(t)) return fail("Permission denied");
    return disk_->write_file(t, b, x);
  }
  // Counts the attempt before the refusal, so attempts that fail are in copies too.
  Result<void> copy_file(const fs::path& f, const fs::path& t) override {
    ++copies;
    if (refuses(t)) return fail("Text file busy");
    return disk_->copy_file(f, t);
  }
  Result<void> make_link(const fs::path& l, const fs::path& t) override {
    if (refuses(l)) return fail("Permission denied");
    return disk_->make_link(l, t);
  }
  // Removals go to the disk even under a refused folder, so an uninstall can still clean up after
  // a case that refused writes.
  Result<void> remove_file(const fs::path& p) override { return disk_->remove_file(p); }
  Result<void> remove_empty_folder(const fs::path& d) override { return disk_->remove_empty_folder(d); }
  Result<void> remove_tree(const fs::path& d) override { return disk_->remove_tree(d); }
  // The hook runs before the disk is asked, so whatever it changes is already there when the job
  // gets the lock. An unset hook is skipped, since calling an empty std::function throws.
  std::unique_ptr<SetupLock> try_lock(const fs::path& p) override {
    if (on_lock) on_lock();
    return disk_->try_lock(p);
  }
  std::function<void()> on_lock;  // runs as a job asks for the lock
  bool run_tool(const std::string& n, const std::vector<std::string>& a) override { return disk_->run_tool(n, a); }
  void pause(std::chrono::milliseconds) override {}

 private:
  std::unique_ptr<SetupFiles> disk_;
};

std::string read(const fs::path& p) { return read_file(p).value_or("<missing>"); }

// Every path under root, links not followed.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it)
    out.insert(fs::relative(it->path(), root).string());
  return out;
}

// Gives each test a fresh home with a downloaded program in it, and runs the jobs against it
// through files. The members are public because the case tables reach them through InstallJob&,
// which a test class derived from it could not do with protected ones.
class InstallJob : public testing::Test {
 public:
  void SetUp() override { make_home("home"); }
  void TearDown() override { fs::remove_all(base_); }

  // Deletes what an earlier call left and builds the home again, so a loop over cases can call it
  // each time. It renews the folders, the download and places but not files, whose refusals, hook
  // and copy count carry over.
  void make_home(const std::string& name, std::map<std::string, std::string> extra_env = {}) {
    base_ = fs::path(testing::TempDir()) / ("setup-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    home = base_ / name;
    fs::create_directories(home / ".local/share/applications");
    std::ofstream(home / ".local/share/applications/other.desktop") << "[Desktop Entry]\n";
    fs::create_directories(home / "Downloads");
    download = home / "Downloads/vesk";
    std::ofstream(download) << "program 3.0.0";
    std::map<std::string, std::string> env = {{"HOME", home.string()}};
    for (auto& [k, v] : extra_env) env[k] = v;
    // Variables come from the map and not from the real environment, so the places lie in the
    // temporary home. A name missing from the map reads as unset.
    places = *setup_places([env](const std::string& n) -> std::optional<std::string> {
      auto it = env.find(n);
      return it == env.end() ? std::nullopt : std::optional(it->second);
    });
  }

  // Clears labels first, so afterwards they hold the steps of this run alone, each as percentage,
  // space and text, such as "40 Copie des fichiers".
  Result<InstallOutcome> install(InstallOptions o = {}) {
    labels.clear();
    return run_install(places, download, icons, o, files, [this](int pct, std::string_view l) {
      labels.push_back(std::to_string(pct) + " " + std::string(l));
    });
  }
  // Names the installation by the program path it should have, so it can also be called with
  // nothing installed. On success the result is the path of the data folder that was kept, or
  // empty when the data went too.
  Result<std::string> uninstall(bool data) {
    return run_uninstall(installation_of(places, places.exe), data, files, [](int, std::string_view) {});
  }

  // base_ is one level above home, so a test can put things outside the home and TearDown still
  // deletes them.
  fs::path base_, home, download;
  SetupPlaces places;
  Files files;
  std::vector<std::string> labels;
  std::vector<AppIcon> icons = {{16, "png16"}, {48, "png48"}, {256, "png256"}};
};

TEST_F(InstallJob, WritesTheProgramLinkEntryAndIconsAndListsEachOne) {
  auto done = install();
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done->exe, places.exe);
  EXPECT_EQ(done->warn, "");
  EXPECT_EQ(read(places.exe), "program 3.0.0");
  // The download is created by a plain stream, without the execute bit, so the bit found here has
  // to come from the install.
  EXPECT_EQ(fs::status(places.exe).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(fs::read_symlink(places.bin_link), places.exe);
  EXPECT_NE(read(places.desktop_file).find("Exec=\"" + places.exe.string() + "\" %u"), std::string::npos);
  EXPECT_EQ(read(places.icons / "48x48/apps/vesk.png"), "png48");
  EXPECT_TRUE(fs::is_directory(places.data_dir));
  // One literal is split after its last hex escape because such an escape takes in all the hex
  // digits that follow, and the a of "ation" is one.
  EXPECT_EQ(labels, (std::vector<std::string>{"8 Pr\xC3\xA9paration du dossier", "40 Copie des fichiers",
                                               "68 Cr\xC3\xA9" "ation des raccourcis",
                                               "88 Enregistrement dans le syst\xC3\xA8me", "100 Termin\xC3\xA9"}));
  auto rec = parse_record(read(places.record));
  ASSERT_TRUE(rec);
  // make_home creates neither .local/opt nor .local/bin, so the install made them and has to list
  // them. The cache is written by the menu tool, here the lambda in Files, yet it is listed as
  // well.
  for (const fs::path& p : {places.exe, places.bin_link, places.desktop_file, places.data_dir, places.install_dir,
                            places.icons / "256x256/apps/vesk.png", home / ".local/opt", home / ".local/bin",
                            places.applications / "mimeinfo.cache"})
    EXPECT_TRUE(rec->has(p)) << p;
  // Folders that were there before are not the install's.
  EXPECT_FALSE(rec->has(places.applications));
  EXPECT_FALSE(rec->has(home / ".local"));
}

TEST_F(InstallJob, UninstallRemovesExactlyWhatWasWrittenAndKeepsTheData) {
  auto before = tree(home);
  ASSERT_TRUE(install());
  std::ofstream(places.data_dir / "reglages.json") << "{}";
  auto kept = uninstall(false);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(*kept, places.data_dir.string());
  auto after = tree(home);
  // The data folder stays, and with it the two folders above it, which are not empty. The rest of
  // the install has to be gone for the sets to match.
  before.insert({".local/opt", ".local/opt/vesk", ".local/opt/vesk/Vesk-data", ".local/opt/vesk/Vesk-data/reglages.json"});
  EXPECT_EQ(after, before);
  EXPECT_EQ(read(places.applications / "other.desktop"), "[Desktop Entry]\n");
}

TEST_F(InstallJob, UninstallWithTheDataLeavesTheHomeAsItWas) {
  auto before = tree(home);
  ASSERT_TRUE(install());
  // Made after the install, so the record does not name these folders; they have to go along with
  // the data folder.
  fs::create_directories(places.data_dir / "web/cache");
  auto kept = uninstall(true);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "");
  EXPECT_EQ(tree(home), before);
  // Nothing is left to uninstall.
  EXPECT_EQ(uninstall(false).error(), kNotInstalled);
}

TEST_F(InstallJob, UninstallNeverFollowsLinksNorEmptiesAFolderOfSomethingElse) {
  ASSERT_TRUE(install());
  fs::path mine = home / "notes.txt";
  std::ofstream(mine) << "mine";
  // The entry was replaced by a link to the person's file, an icon folder
  // got a file of another program, and the data folder holds a link out.
  fs::remove(places.desktop_file);
  fs::create_symlink(mine, places.desktop_file);
  std::ofstream(places.icons / "48x48/apps/other.png") << "other";
  // This link leads to the whole home. A removal that went through it would take notes.txt and the
  // download, both checked below.
  fs::create_symlink(home, places.data_dir / "out");
  ASSERT_TRUE(uninstall(true));
  EXPECT_EQ(read(mine), "mine");
  EXPECT_TRUE(fs::is_symlink(places.desktop_file));
  EXPECT_EQ(read(places.icons / "48x48/apps/other.png"), "other");
  EXPECT_FALSE(fs::exists(places.icons / "48x48/apps/vesk.png"));
  EXPECT_TRUE(fs::exists(home / "Downloads/vesk"));
  EXPECT_FALSE(fs::exists(places.exe));
}

TEST_F(InstallJob, BadInputEndsWithItsMessageAndRemovesNothing) {
  struct Case {
    std::string name;
    std::function<void(InstallJob&)> arrange;
    std::string error_start;  // "" when the install succeeds
    std::string warn;
  };
  const Case cases[] = {
      {"read-only ~/.local", [](InstallJob& t) { t.files.refused = {t.home / ".local"}; },
       fill_detail(kCannotCreate, "Permission denied"), ""},
      {"unrelated ~/.local/bin/vesk",
       [](InstallJob& t) {
         fs::create_directories(t.home / ".local/bin");
         std::ofstream(t.home / ".local/bin/vesk") << "someone else's";
       },
       "", std::string(kOtherProgramLink)},
      {"read-only menu folder", [](InstallJob& t) { t.files.refused = {t.places.applications}; }, "",
       fill_detail(kNoShortcuts, "Permission denied")},
      {"program file that cannot be replaced", [](InstallJob& t) { t.files.refused = {t.places.exe}; },
       fill_detail(kCannotCopy, "Text file busy"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_home("Ann Zo\xC3\xAB \xE6\x96\x87");
    // Refusals survive make_home, so those of the previous case have to go before the next one is
    // arranged.
    files.refused.clear();
    c.arrange(*this);
    // Taken after arrange, because a file the case planted belongs to the person and has to be
    // there at the end.
    auto before = tree(home);
    auto done = install();
    if (c.error_start.empty()) {
      ASSERT_TRUE(done) << done.error();
      EXPECT_EQ(done->warn, c.warn);
    } else {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error(), c.error_start);
    }
    EXPECT_EQ(read(home / "Downloads/vesk"), "program 3.0.0");
    // An install that got as far as a record is uninstalled first; one that left none has to have
    // kept the home unchanged by itself.
    if (fs::exists(places.record)) {
      ASSERT_TRUE(uninstall(true));
    }
    EXPECT_EQ(tree(home), before);
  }
}

// The real disk's failures, not the wrapper's: the copy fails while reading
// the new program or while writing beside the old one, every attempt.
TEST_F(InstallJob, AFailedCopyKeepsTheInstalledProgramWhole) {
  struct Case {
    std::string name;
    std::function<void(InstallJob&)> arrange, undo;
  };
  const Case cases[] = {
      {"the new program cannot be read",
       [](InstallJob& t) {
         // A folder in place of the download makes reading it fail with EISDIR.
         fs::remove(t.download);
         fs::create_directory(t.download);
       },
       [](InstallJob& t) {
         fs::remove(t.download);
         std::ofstream(t.download) << "program 3.0.1";
       }},
      {"the file beside the program cannot be written",
       [](InstallJob& t) {
         std::ofstream(t.download) << "program 3.0.1";
         // A folder under the temporary name makes opening that name for writing fail with EISDIR
         // too, so both cases expect the same message.
         fs::create_directory(temp_path_for(t.places.exe));
       },
       [](InstallJob& t) { fs::remove(temp_path_for(t.places.exe)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_home("home");
    ASSERT_TRUE(install());
    c.arrange(*this);
    auto before = tree(places.install_dir);
    // The count already holds the first install's copy and those of an earlier case, so the check
    // below takes the difference: five attempts before giving up.
    int copies = files.copies;
    auto done = install();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), fill_detail(kCannotCopy, error_text(EISDIR)));
    EXPECT_EQ(files.copies - copies, 5);
    EXPECT_EQ(read(places.exe), "program 3.0.0");
    EXPECT_EQ(tree(places.install_dir), before);  // nothing half written left beside it
    ASSERT_TRUE(parse_record(read(places.record)));
    EXPECT_TRUE(parse_record(read(places.record))->has(places.exe));
    c.undo(*this);
    ASSERT_TRUE(install());
    EXPECT_EQ(read(places.exe), "program 3.0.1");
  }
}

// A link where a folder of ours goes, put there before the install or after
// it: nothing is written into it, and the uninstaller removes nothing
// through it.
TEST_F(InstallJob, ALinkedFolderOfOursIsRefused) {
  fs::path elsewhere = base_ / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(home / ".local/opt");
  fs::create_directory_symlink(elsewhere, places.install_dir);
  auto done = install();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), fill_detail(kCannotCreate, error_text(ENOTDIR)));
  EXPECT_TRUE(tree(elsewhere).empty());
  // Removes the link and not its target, then the empty parent, so that the next install makes
  // .local/opt itself and lists it.
  fs::remove(places.install_dir);
  fs::remove(home / ".local/opt");

  ASSERT_TRUE(install());
  // ~/.local/opt, made by the install, becomes a link to a copy of itself.
  fs::path opt = home / ".local/opt";
  // The copy holds the same files, so paths through the link still lead to something. A check that
  // the paths exist would not notice the change.
  fs::copy(opt, elsewhere / "opt", fs::copy_options::recursive);
  fs::rename(opt, base_ / "opt-moved");
  fs::create_directory_symlink(elsewhere / "opt", opt);
  auto copied = tree(elsewhere);
  EXPECT_EQ(install().error(), fill_detail(kCannotCreate, error_text(ENOTDIR)));
  EXPECT_EQ(uninstall(true).error(), error_text(ENOTDIR));
  EXPECT_EQ(tree(elsewhere), copied);
  EXPECT_TRUE(fs::exists(places.desktop_file));
}

// Another job that finishes while this one waits for the lock has the last
// word in the record: this one reads it once it holds the lock.
TEST_F(InstallJob, TheRecordIsReadUnderTheLock) {
  ASSERT_TRUE(install());
  fs::path launcher = home / "other-job.desktop";
  // Plays the other job: it writes a launcher and adds it to the record on disk. An equal entry is
  // listed once, so the hook may run more than once.
  auto other_job_finishes = [&] {
    std::ofstream(launcher) << "[Desktop Entry]\n";
    auto rec = parse_record(read(places.record));
    rec->add({WrittenKind::File, launcher, {}});
    ASSERT_TRUE(write_file_atomic(places.record, record_text(*rec)));
  };
  files.on_lock = other_job_finishes;
  // A job that had read the record before asking for the lock would write it back without the
  // launcher.
  ASSERT_TRUE(install());
  EXPECT_TRUE(parse_record(read(places.record))->has(launcher));
  // The record as it was before that job, for the uninstall to start from.
  files.on_lock = nullptr;
  fs::remove(launcher);
  auto rec = parse_record(read(places.record));
  std::erase_if(rec->written, [&](const Written& w) { return w.path == launcher; });
  ASSERT_TRUE(write_file_atomic(places.record, record_text(*rec)));
  files.on_lock = other_job_finishes;
  // The record lacks the launcher when this starts and the hook adds it as the lock is asked for,
  // so removing the file takes a record read after that.
  ASSERT_TRUE(uninstall(false));
  EXPECT_FALSE(fs::exists(launcher));
}

TEST_F(InstallJob, ASecondJobWaitsForTheOneRunning) {
  ASSERT_TRUE(install());
  // Has to stay in a variable: an unnamed lock would be destroyed at the end of the statement,
  // before the two jobs run.
  auto held = files.try_lock(places.lock);
  ASSERT_TRUE(held);
  EXPECT_EQ(install().error(), kOtherJob);
  EXPECT_EQ(uninstall(false).error(), kOtherJob);
  EXPECT_TRUE(fs::exists(places.exe));
}

TEST_F(InstallJob, NothingInstalledMeansNothingRemoved) {
  auto before = tree(home);
  EXPECT_EQ(uninstall(true).error(), kNotInstalled);
  EXPECT_EQ(tree(home), before);
}

TEST_F(InstallJob, AMissingDataHomeIsMadeAndTakenAwayAgain) {
  // The folder is named but not created, so it is absent from before, and the install has to make
  // it and the uninstall take it away.
  make_home("home", {{"XDG_DATA_HOME", (base_ / "home/data-home").string()}});
  auto before = tree(home);
  ASSERT_TRUE(install());
  EXPECT_TRUE(fs::exists(home / "data-home/applications/vesk.desktop"));
  ASSERT_TRUE(uninstall(true));
  EXPECT_EQ(tree(home), before);
}

TEST_F(InstallJob, InstallingTheInstalledProgramCopiesNothing) {
  ASSERT_TRUE(install());
  int copies = files.copies;
  // Called directly because install() passes the download as the source; here source and
  // destination are the same file.
  auto done = run_install(places, places.exe, icons, {}, files, [](int, std::string_view) {});
  ASSERT_TRUE(done);
  EXPECT_EQ(files.copies, copies);
}

TEST_F(InstallJob, NoShortcutsAskedMeansNoShortcutStep) {
  ASSERT_TRUE(install({.desktop = false, .menu = false}));
  EXPECT_FALSE(fs::exists(places.desktop_file));
  for (const auto& l : labels) EXPECT_FALSE(l.starts_with("68 ")) << l;
}

}  // namespace
}  // namespace vesk
