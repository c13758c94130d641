// downloads.* on real WebKit: an extension page downloads a file of a
// loopback server into the download folder, hears onCreated and onChanged
// to the end, finds it with search and erases it; addresses off the web,
// names that would leave the folder and what vesk cannot do are refused.
#include <fstream>

#include "downloads/direct_fetch.h"
#include "downloads/file_name.h"
#include "downloads/free_path.h"
#include "extensions/download_rules.h"
#include "engine_fixture.h"
#include "loopback_server.h"
#include "util/files.h"

namespace vesk::testing {
namespace {

constexpr const char* kId = "kkkkllllmmmmnnnnooooppppaaaabbbb";

// The browser's download list for the host: each download is vesk's own
// transfer of the address into the test's folder, under a free name.
struct TestDownloads final : ExtensionDownloads {
  fs::path folder;
  ExtensionHost* host = nullptr;
  std::vector<DownloadEntry> items;  // newest first
  unsigned next = 1;

  DownloadEntry* find(unsigned id) {
    for (DownloadEntry& e : items)
      if (e.id == id) return &e;
    return nullptr;
  }
  std::vector<DownloadEntry> entries() override { return items; }
  Result<unsigned> start(const std::string& extension, const DownloadRequest& request) override {
    auto target = reserve_download_path(folder, download_file_name(request.url, request.name));
    if (!target) return fail(target.error());
    auto part = reserve_part_path(*target);
    if (!part) return fail(part.error());
    unsigned id = next++;
    items.insert(items.begin(), DownloadEntry{id, request.url, target->string(), 0, "", 0, 0, true, extension});
    // The transfer runs once the call is answered, as a worker's would.
    struct Job {
      TestDownloads* self;
      unsigned id;
      DirectJob job;
    };
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, +[](gpointer p) -> gboolean {
      auto* j = static_cast<Job*>(p);
      std::atomic<bool> cancel{false};
      auto got = direct_download(j->job, DirectLimits{}, cancel, [](std::uint64_t, std::uint64_t) {});
      if (DownloadEntry* e = j->self->find(j->id)) {
        e->state = got ? 1 : 2;
        e->reason = got ? "" : got.error();
        e->received = e->total = got ? *got : 0;
        e->exists = got.has_value();
      }
      j->self->host->downloads_changed();
      return G_SOURCE_REMOVE;
    }, new Job{this, id, DirectJob{request.url, *target, *part, false}}, +[](gpointer p) { delete static_cast<Job*>(p); });
    return id;
  }
  std::size_t waiting(const std::string&) override { return 0; }
  Result<void> cancel(unsigned id) override { return find(id) ? Result<void>{} : fail(kDlInvalidId); }
  Result<void> erase(unsigned id) override {
    DownloadEntry* e = find(id);
    if (!e) return fail(kDlInvalidId);
    if (e->state == 0) return fail(kDlNotComplete);
    std::erase_if(items, [id](const DownloadEntry& i) { return i.id == id; });
    return {};
  }
  Result<void> remove_file(unsigned) override { return fail("not in this test"); }
  Result<void> open(unsigned) override { return fail("not in this test"); }
  Result<void> show(unsigned) override { return fail("not in this test"); }
  void show_folder() override {}
};

class ExtensionsEngineDownloads : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    list.folder = root / "Telechargements";
    fs::create_directories(list.folder);
    list.host = &context->extensions();
    context->extensions().set_downloads(&list);
    add_extension(kId, "downloader");
  }
  void TearDown() override {
    context->extensions().set_downloads(nullptr);
    EngineTest::TearDown();
  }
  std::string step(const std::string& name) {
    return extension_page_title(kId, "test.html?" + name + "&" + server.base(), name + ":");
  }
  TestDownloads list;
  LoopbackServer server{{{"/file.txt", {.content_type = "text/plain", .body = "downloaded by an extension"}}}};
};

TEST_F(ExtensionsEngineDownloads, AFileComesIntoTheFolderWithItsEventsAndIsFoundThenErased) {
  // A file of that name is already there: it is kept, the download takes a free name.
  { std::ofstream(list.folder / "got.txt") << "mine"; }
  EXPECT_EQ(step("get"),
            "get:/file.txt@in_progress|in_progress-complete|got (1).txt|complete|true|26|text/plain|safe|"
            "string|string|1|true");
  EXPECT_EQ(read_file(list.folder / "got (1).txt", 1 << 20), "downloaded by an extension");
  EXPECT_EQ(read_file(list.folder / "got.txt", 1 << 20), "mine");
  EXPECT_FALSE(fs::exists(list.folder / "sub"));  // no folder is made from the name

  EXPECT_EQ(step("refuse"),
            "refuse:Invalid URL: only http and https addresses can be downloaded.|Invalid filename|Invalid filename|"
            "Only GET downloads are supported.|Download must be in progress|"
            "The \"downloads.open\" permission is required|Invalid downloadId|urlRegex is not supported.");
  EXPECT_EQ(list.items.size(), 1u);  // nothing refused was fetched
  EXPECT_EQ(server.asked().size(), 1u);

  EXPECT_EQ(step("erase"), "erase:1|1|0");
  EXPECT_TRUE(list.items.empty());
  EXPECT_TRUE(fs::exists(list.folder / "got (1).txt"));  // erasing leaves the file
}

}  // namespace
}  // namespace vesk::testing
