// The download list as extensions know it, on the fake engine: an
// extension's download is vesk's own transfer into the download folder,
// never over a file already there; its file can be removed, opened and
// shown only once it is complete; private tabs' downloads are never listed.
#include <fstream>

#include "browser_fixture.h"
#include "common/loopback_server.h"
#include "util/files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using test::LoopbackServer;
using test::Reply;
using test::SeenRequest;

constexpr const char* kExt = "abcdefghijklmnopabcdefghijklmnop";

std::string read_all(const fs::path& p) { return read_file(p, 1 << 20).value_or("(none)"); }

class ExtensionDownloadsCore : public testing::BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    platform.fake_system.downloads_folder = root / "Telechargements";
    start();
    state->settings.dl_ask = false;
  }
  ExtensionDownloads& list() {
    ExtensionDownloads* d = platform.web->extension_host.downloads;
    EXPECT_NE(d, nullptr);
    return *d;
  }
  std::optional<DownloadEntry> entry(unsigned id) {
    for (const DownloadEntry& e : list().entries())
      if (e.id == id) return e;
    return std::nullopt;
  }
  void settle(unsigned id) {
    wait_for_workers([&] { return entry(id) && entry(id)->state != 0; }, "the transfer never ended");
  }
  fs::path folder() { return root / "Telechargements"; }
};

TEST_F(ExtensionDownloadsCore, ADownloadGoesIntoTheFolderUnderAFreeName) {
  LoopbackServer server([](const SeenRequest& r) {
    if (r.target != "/missing") return Reply::text("hello file");
    Reply missing = Reply::text("no");
    missing.status = 404;
    return missing;
  });
  fs::create_directories(folder());
  std::ofstream(folder() / "note.txt") << "mine";
  int changes = platform.web->extension_host.download_changes;
  auto id = list().start(kExt, {server.origin() + "/f.txt", "note.txt", std::nullopt});
  ASSERT_TRUE(id) << id.error();
  ASSERT_TRUE(entry(*id));
  EXPECT_EQ(entry(*id)->state, 0);
  settle(*id);
  DownloadEntry done = *entry(*id);
  EXPECT_EQ(done.state, 1);
  EXPECT_TRUE(done.exists);
  // The person's own file is never written over.
  EXPECT_EQ(done.path, (folder() / "note (1).txt").string());
  EXPECT_EQ(read_all(folder() / "note (1).txt"), "hello file");
  EXPECT_EQ(read_all(folder() / "note.txt"), "mine");
  EXPECT_GT(platform.web->extension_host.download_changes, changes);  // the host heard of it

  // Open and show act on that file; a second removal finds it gone.
  ASSERT_TRUE(list().open(*id));
  EXPECT_EQ(platform.fake_system.opened, std::vector<fs::path>{folder() / "note (1).txt"});
  ASSERT_TRUE(list().show(*id));
  EXPECT_EQ(platform.fake_system.shown_in_folder, std::vector<fs::path>{folder() / "note (1).txt"});
  ASSERT_TRUE(list().remove_file(*id));
  EXPECT_FALSE(fs::exists(folder() / "note (1).txt"));
  EXPECT_TRUE(fs::exists(folder() / "note.txt"));
  EXPECT_FALSE(entry(*id)->exists);
  auto again = list().remove_file(*id);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Download file already deleted");
  EXPECT_EQ(list().open(*id).error(), "Download file already deleted");

  // A failed transfer: no file to open or remove; erased from the list.
  auto lost = list().start(kExt, {server.origin() + "/missing", "", std::nullopt});
  ASSERT_TRUE(lost);
  settle(*lost);
  EXPECT_EQ(entry(*lost)->state, 2);
  EXPECT_FALSE(entry(*lost)->exists);
  EXPECT_EQ(list().remove_file(*lost).error(), "Download must be complete");
  EXPECT_EQ(list().open(*lost).error(), "Download must be complete");
  ASSERT_TRUE(list().erase(*lost));
  EXPECT_FALSE(entry(*lost));
  EXPECT_EQ(list().erase(*lost).error(), "Invalid downloadId");
  EXPECT_EQ(list().cancel(999).error(), "Invalid downloadId");
}

TEST_F(ExtensionDownloadsCore, AnAddressOtherThanTheWebIsRefusedAgain) {
  for (const char* url : {"file:///etc/passwd", "ftp://a/b", "httpx://a/"}) {
    auto id = list().start(kExt, {url, "", std::nullopt});
    EXPECT_FALSE(id) << url;
  }
  EXPECT_TRUE(list().entries().empty());
}

TEST_F(ExtensionDownloadsCore, TheSaveDialogPicksThePlaceWhenAsked) {
  LoopbackServer server([](const SeenRequest&) { return Reply::text("chosen bytes"); });
  auto id = list().start(kExt, {server.origin() + "/f.bin", "proposed.bin", true});
  ASSERT_TRUE(id);
  ASSERT_EQ(platform.fake_system.dialogs.size(), 1u);
  EXPECT_EQ(platform.fake_system.dialogs[0].file_name, "proposed.bin");
  EXPECT_FALSE(entry(*id));  // not there until the person answers
  EXPECT_EQ(list().waiting(kExt), 1u);
  EXPECT_EQ(list().waiting("another"), 0u);
  fs::create_directories(root / "ailleurs");
  platform.fake_system.answer_dialog(root / "ailleurs" / "mine.bin");
  platform.fake_loop.deliver(LoopEvent::Wake);
  ASSERT_TRUE(entry(*id));  // with the id given out before, still the extension's
  EXPECT_EQ(entry(*id)->by_extension, kExt);
  EXPECT_EQ(list().waiting(kExt), 0u);
  settle(*id);
  EXPECT_EQ(read_all(root / "ailleurs" / "mine.bin"), "chosen bytes");
  // The person's setting decides when the extension does not say.
  state->settings.dl_ask = true;
  auto asked = list().start(kExt, {server.origin() + "/g.bin", "", std::nullopt});
  ASSERT_TRUE(asked);
  EXPECT_EQ(platform.fake_system.dialogs.size(), 2u);
  platform.fake_system.answer_dialog(std::nullopt);  // cancelled: no item ever comes
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_EQ(list().waiting(kExt), 0u);
  EXPECT_FALSE(entry(*asked));
  ASSERT_TRUE(list().start(kExt, {server.origin() + "/h.bin", "", false}));
  EXPECT_EQ(platform.fake_system.dialogs.size(), 2u);
}

TEST_F(ExtensionDownloadsCore, PrivateTabsDownloadsAreNeverListed) {
  auto ghost = std::make_shared<fake::FakeDownload>("https://a.org/secret.pdf");
  ghost->ghost = true;
  platform.web->downloads.on_start(ghost, "secret.pdf");
  auto plain = std::make_shared<fake::FakeDownload>("https://a.org/open.pdf");
  platform.web->downloads.on_start(plain, "open.pdf");
  platform.fake_loop.deliver(LoopEvent::Wake);
  ASSERT_EQ(state->downloads.items.size(), 2u);
  std::vector<DownloadEntry> seen = list().entries();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].url, "https://a.org/open.pdf");
  unsigned hidden = state->downloads.items.back().id;
  ASSERT_TRUE(state->downloads.items.back().ghost);
  for (auto r : {list().cancel(hidden), list().erase(hidden), list().show(hidden), list().open(hidden),
                 list().remove_file(hidden)}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Invalid downloadId");
  }
  EXPECT_TRUE(platform.fake_system.shown_in_folder.empty());
}

}  // namespace
}  // namespace vesk
