/*
 * Runs the code that installs, updates, restores and deletes extension folders against real files
 * in a temporary directory. Each test lays out a small tree with put_file, calls the function
 * under test, then compares folder listings and file contents, so a stray leftover shows up as
 * clearly as a missing file. The suffix after an id carries the state: .upd is a complete update
 * waiting to go in, while .tmp and .del mark work that was interrupted. The tests share no folder;
 * each makes its own.
 */
#include <gtest/gtest.h>

#include "extensions/ext_folders.h"
#include "extensions/extension_id.h"
#include "extensions/manifest.h"
#include "test_support.h"

namespace vesk {

namespace {
using test::entries_of;
using test::get_file;
using test::put_file;
using test::TempDir;

// An id is 32 letters from a to p, so id_of('a') is a valid one, and the letters used here also
// fix the sorted order of the listings.
std::string id_of(char letter) { return std::string(32, letter); }
}  // namespace

// The .tmp and .del folders go whether they belong to the extension or to its update. The bare
// .upd folder must survive, because apply_staged_updates still has to swap it in.
TEST(StartUp, RemovesLeftoversOnly) {
  TempDir dir;
  const std::string a = id_of('a');
  put_file(dir / (a + ".tmp") / "manifest.json", "{}");
  put_file(dir / (a + ".del") / "x" / "y", "old");
  put_file(dir / (a + ".upd.tmp") / "manifest.json", "{}");
  put_file(dir / (a + ".upd.del") / "manifest.json", "{}");
  put_file(dir / a / "manifest.json", "{}");
  put_file(dir / (a + ".upd") / "manifest.json", "{}");
  remove_leftovers(dir.path());
  EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{a, a + ".upd"}));
  remove_leftovers(dir / "missing");  // no folder yet: nothing to do
}

// Three cases run in one call: a has an old version and a site list, b has only an update, and c
// has only an installed version.
TEST(StartUp, SwapsStagedUpdatesInAndRestrictsThemAgain) {
  TempDir dir;
  const std::string a = id_of('a'), b = id_of('b'), c = id_of('c');
  put_file(dir / a / "manifest.json", R"({"version":"1"})");
  put_file(dir / a / "old-only.js", "x");
  put_file(dir / (a + ".upd") / "manifest.json", R"({"version":"2","host_permissions":["<all_urls>"]})");
  // b was removed meanwhile: its update still lands.
  put_file(dir / (b + ".upd") / "manifest.json", R"({"version":"5"})");
  // c has no update; "x.upd" is not ours to move.
  put_file(dir / c / "manifest.json", R"({"version":"3"})");
  // The suffix alone is not enough: the part before .upd must be an extension id, so this folder
  // has to be in the listing afterwards under its own name.
  put_file(dir / "x.upd" / "manifest.json", "{}");

  // Only a has an entry. This is what makes its manifest get rewritten while b's is left as it
  // came.
  SiteLists sites{{a, {"example.com"}}};
  auto staged = apply_staged_updates(dir.path(), sites);
  EXPECT_TRUE(staged.held.empty());
  auto updated = staged.updated;
  // Sorted first because the test does not rely on the order in which the folders are visited.
  std::sort(updated.begin(), updated.end());
  EXPECT_EQ(updated, (std::vector<std::string>{a, b}));
  EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{a, b, c, "x.upd"}));
  // The old folder is replaced whole, not merged with the new one, so a file dropped by the new
  // version disappears.
  EXPECT_FALSE(fs::exists(dir / a / "old-only.js"));
  // The manifest as shipped is kept beside the limited one, so the access the extension asked for
  // is not lost when manifest.json is rewritten.
  EXPECT_EQ(get_file(dir / a / "manifest.orig.json"), R"({"version":"2","host_permissions":["<all_urls>"]})");
  auto m = read_manifest(dir / a / "manifest.json");
  ASSERT_TRUE(m);
  // The single site example.com becomes two patterns, one for the host itself and one for its
  // subdomains, in place of <all_urls>.
  EXPECT_EQ((*m)["host_permissions"], Json({"*://example.com/*", "*://*.example.com/*"}));
  // With no site list for b nothing was rewritten, so there is no original to keep.
  EXPECT_FALSE(fs::exists(dir / b / "manifest.orig.json"));
}

// An update whose site restriction cannot be written never runs with
// access to every site: it waits, and the limited old version stays.
TEST(StartUp, AnUpdateThatCannotBeRestrictedWaitsBehindTheOldVersion) {
  TempDir dir;
  const std::string a = id_of('a');
  put_file(dir / a / "manifest.json", R"({"version":"1","host_permissions":["*://example.com/*"]})");
  put_file(dir / (a + ".upd") / "manifest.json", R"({"version":"2","host_permissions":["<all_urls>"],)");  // cut short
  SiteLists sites{{a, {"example.com"}}};
  auto staged = apply_staged_updates(dir.path(), sites);
  EXPECT_TRUE(staged.updated.empty());
  ASSERT_EQ(staged.held.size(), 1u);
  EXPECT_EQ(staged.held[0].first, a);
  // The file is on disk but does not parse. The reason given is the same text as for a missing
  // manifest.
  EXPECT_EQ(staged.held[0].second, "manifest.json manquant");
  EXPECT_EQ(get_file(dir / a / "manifest.json"), R"({"version":"1","host_permissions":["*://example.com/*"]})");
  // The update keeps its .upd name, so a later run can still take it, as the call without site
  // lists does next.
  EXPECT_TRUE(fs::exists(dir / (a + ".upd") / "manifest.json"));
  // Without a restriction to write, the same update goes in.
  EXPECT_EQ(apply_staged_updates(dir.path(), {}).updated, std::vector<std::string>{a});
}

// Neither a plain file nor a link counts as a staged update, even though the link leads to a
// folder with a valid manifest.
TEST(StartUp, OnlyStagedFoldersReplaceAnExtension) {
  TempDir dir;
  const std::string a = id_of('a'), b = id_of('b');
  put_file(dir / a / "manifest.json", R"({"version":"1"})");
  put_file(dir / (a + ".upd"), "not a folder");
  put_file(dir / b / "manifest.json", R"({"version":"1"})");
  fs::create_directory_symlink(dir / a, dir / (b + ".upd"));
  EXPECT_TRUE(apply_staged_updates(dir.path(), {}).updated.empty());
  EXPECT_EQ(get_file(dir / a / "manifest.json"), R"({"version":"1"})");
  // symlink_status does not follow links. A plain is_directory would also pass if b had become a
  // link to a.
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir / b)));
}

TEST(DeleteExtensionFolder, RemovesOnlyIds) {
  TempDir dir;
  const std::string a = id_of('a');
  put_file(dir / a / "manifest.json", "{}");
  put_file(dir / "keep" / "f", "x");
  // Joined to the root, an empty id or one ending in "/.." would name the extensions folder
  // itself, and "../keep" would leave it. The last two are 31 letters and a valid id with spaces
  // in front, which is not trimmed here.
  for (const std::string& bad : std::vector<std::string>{"../keep", "keep", a + "/..", "", a.substr(1), "  " + a})
    EXPECT_EQ(delete_extension_folder(dir.path(), bad).error(), "ID invalide") << bad;
  EXPECT_TRUE(delete_extension_folder(dir.path(), a));
  EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"keep"});
  EXPECT_TRUE(delete_extension_folder(dir.path(), id_of('b')));  // already gone
}

TEST(ReplaceFolder, PutsTheOldFolderBackWhenTheMoveFails) {
  TempDir dir;
  put_file(dir / "target" / "f", "old");
  // The incoming folder does not exist, so the move cannot succeed. The target must then hold its
  // old content again, with no target.del beside it.
  auto result = replace_folder(dir / "missing-incoming", dir / "target");
  ASSERT_FALSE(result);
  EXPECT_EQ(get_file(dir / "target" / "f"), "old");
  EXPECT_FALSE(fs::exists(dir / "target.del"));
  put_file(dir / "incoming" / "f", "new");
  ASSERT_TRUE(replace_folder(dir / "incoming", dir / "target"));
  EXPECT_EQ(get_file(dir / "target" / "f"), "new");
  // After a successful swap neither the incoming folder nor the set-aside old one remains.
  EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"target"});
}

// The source folder and the extensions folder sit side by side under one root. gtest builds a new
// fixture for each test, so changes to src() do not carry over. The source has its own
// manifest.orig.json to show that the copy leaves it out.
class ImportUnpacked : public ::testing::Test {
 protected:
  TempDir root;
  fs::path ext() const { return root / "extensions"; }
  fs::path src() const { return root / "dev" / "my-ext"; }
  void SetUp() override {
    fs::create_directories(ext());
    put_file(src() / "manifest.json", R"({"name":"Dev"})");
    put_file(src() / "js" / "a.js", "a");
    put_file(src() / "manifest.orig.json", "{}");
  }
};

TEST_F(ImportUnpacked, CopiesTheFolderUnderAnIdFromItsPath) {
  auto installed = import_unpacked_folder(src(), ext());
  ASSERT_TRUE(installed) << installed.error();
  const std::string id = extension_id_for_path(src().string());
  EXPECT_EQ(*installed, ext() / id);
  EXPECT_EQ(get_file(ext() / id / "js" / "a.js"), "a");
  // The copy records where it came from, as the source path in plain text.
  EXPECT_EQ(get_file(ext() / id / ".vesk-local"), src().string());
  EXPECT_FALSE(fs::exists(ext() / id / "manifest.orig.json"));  // the program's own marker

  // The same folder again replaces the earlier copy.
  fs::remove(src() / "js" / "a.js");
  // One file is removed and another added, so a copy laid over the earlier one would be caught by
  // a.js still being there.
  put_file(src() / "js" / "b.js", "b");
  auto again = import_unpacked_folder(src(), ext());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *installed);
  EXPECT_FALSE(fs::exists(ext() / id / "js" / "a.js"));
  EXPECT_TRUE(fs::exists(ext() / id / "js" / "b.js"));
  EXPECT_EQ(entries_of(ext()), std::vector<std::string>{id});
}

TEST_F(ImportUnpacked, FollowsLinksButNotLoops) {
  // This link points back at the folder that holds it, so following it blindly would copy without
  // end. The link to shared leads outside the source, and its files are copied in.
  fs::create_directory_symlink(src(), src() / "loop");
  put_file(root / "shared" / "lib.js", "lib");
  fs::create_directory_symlink(root / "shared", src() / "shared");
  auto installed = import_unpacked_folder(src(), ext());
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(get_file(*installed / "shared" / "lib.js"), "lib");
  EXPECT_FALSE(fs::exists(*installed / "loop"));
}

TEST_F(ImportUnpacked, RefusesFoldersWithoutManifestOrHoldingTheExtensions) {
  fs::create_directories(root / "empty");
  EXPECT_EQ(import_unpacked_folder(root / "empty", ext()).error(), "Ce dossier n'a pas de manifest.json.");
  // The manifest is added so that the refusal comes from the folder holding the extensions folder,
  // and not from a missing manifest. Such a copy would be written inside its own source.
  put_file(root / "manifest.json", "{}");
  EXPECT_EQ(import_unpacked_folder(root.path(), ext()).error(), "Ce dossier contient le dossier des extensions.");
  EXPECT_TRUE(entries_of(ext()).empty());
}

}  // namespace vesk
