// What a content view does with frames, files and a crashed web process,
// against pages on a loopback server.
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine_fixture.h"
#include "loopback_server.h"
#include "main/views/crashed_page.h"
#include "settings/i18n/language.h"
#include "settings/i18n/linux_texts.h"

namespace vesk {
namespace {

using testing::Answer;
using testing::LoopbackServer;
using testing::spin_until;

using Navigation = testing::EngineTest;

// A file that cannot be opened gives an empty string, which fails the comparison with the expected
// bytes.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Three kinds of frame are tried: one whose type is a download, one at the start page's address,
// and a named one with an ordinary page. None of them may show up in the tab's handlers or change
// its address.
TEST_F(Navigation, FramesNeitherReplaceNorReportForTheTab) {
  LoopbackServer server({
      {"/page", {.body = "<p>page</p><iframe src='/file.zip'></iframe>"
                         "<iframe src='http://vesk.localhost/start'></iframe>"
                         "<iframe name='ad' src='/ad'></iframe>"}},
      {"/file.zip", {.content_type = "application/zip", .body = "PK-not-really"}},
      {"/ad", {.body = "<p>ad</p>"}},
  });
  std::vector<std::string> asked, loads;
  View* v = make_view(ViewKind::Content, {
      .on_navigation = [&](const std::string& url) { asked.push_back(url); return true; },
      .on_load = [&](bool, std::string url) { loads.push_back(url); },
  });
  v->load_url(server.base() + "/page");
  // The checks below are about things that must not happen, so they mean something only once the
  // frames have really been requested. The start page's frame is not on this server and cannot be
  // waited for here.
  ASSERT_TRUE(spin_until([&] {
    auto a = server.asked();
    return std::count(a.begin(), a.end(), "/ad") && std::count(a.begin(), a.end(), "/file.zip");
  })) << "the frames were never loaded";
  // Leaves time for a late report from a frame to arrive before the lists are compared.
  spin_until([] { return false; }, 1500);
  EXPECT_EQ(asked, std::vector<std::string>{server.base() + "/page"});
  EXPECT_EQ(v->url(), server.base() + "/page");
  // The handler is called for starts and ends of loads alike, so the number of entries is left
  // open and only their address is checked.
  for (const auto& u : loads) EXPECT_EQ(u, server.base() + "/page");
}

TEST_F(Navigation, FilesAndAttachmentsAreDownloadedWhereTheCoreSays) {
  LoopbackServer server({
      {"/file.zip", {.content_type = "application/zip", .body = "PK zip bytes"}},
      {"/export", {.content_type = "text/plain",
                   .body = "name;site\n",
                   .extra_headers = "Content-Disposition: attachment; filename=\"liste.csv\"\r\n"}},
  });
  fs::path folder = root / "dl";
  fs::create_directories(folder);
  std::vector<std::string> suggested;
  std::vector<fs::path> started, finished;
  std::vector<std::shared_ptr<EngineDownload>> held;
  context->set_download_handlers({
      .on_start = [&](std::shared_ptr<EngineDownload> d, const std::string& name) {
        // The second name comes from the Content-Disposition header: the path is /export, yet
        // liste.csv is expected.
        suggested.push_back(name);
        fs::path target = folder / ("got-" + name);
        // A name held by an empty file is replaced: that is how the core
        // reserves names.
        std::ofstream(target).flush();
        EXPECT_TRUE(d->set_destination(target));
        started.push_back(target);
        // The callback belongs to the download, so a shared pointer captured in it could keep the
        // download alive through itself. The plain pointer avoids that, and held keeps the object
        // alive for the callback.
        EngineDownload* raw = d.get();
        d->on_change([&, raw] {
          EngineDownloadStatus st = raw->status();
          // Any report in another state than Completed fails here, and a second report would make
          // finished longer than started.
          EXPECT_EQ(st.state, EngineDownloadStatus::State::Completed) << st.reason;
          finished.push_back(st.path);
        });
        held.push_back(std::move(d));
      },
  });
  View* v = make_view(ViewKind::Content, {.on_navigation = [](const std::string&) { return true; }});
  v->load_url(server.base() + "/file.zip");
  // The first download is over before the second is asked for, which fixes the order of the lists
  // compared below.
  ASSERT_TRUE(spin_until([&] { return finished.size() == 1; })) << "the file link was not downloaded";
  v->load_url(server.base() + "/export");
  ASSERT_TRUE(spin_until([&] { return finished.size() == 2; })) << "the attachment was not downloaded";
  EXPECT_EQ(suggested, (std::vector<std::string>{"file.zip", "liste.csv"}));
  EXPECT_EQ(started, (std::vector<fs::path>{folder / "got-file.zip", folder / "got-liste.csv"}));
  EXPECT_EQ(finished, started);
  EXPECT_EQ(read_all(folder / "got-file.zip"), "PK zip bytes");
  EXPECT_EQ(read_all(folder / "got-liste.csv"), "name;site\n");
}

// Downloads of a private tab's session say so (extensions never see them);
// the normal session's do not.
TEST_F(Navigation, APrivateTabsDownloadsAreMarkedPrivate) {
  LoopbackServer server({{"/file.zip", {.content_type = "application/zip", .body = "PK zip bytes"}}});
  std::vector<bool> marks;
  std::vector<std::shared_ptr<EngineDownload>> held;
  context->set_download_handlers({
      .on_start = [&](std::shared_ptr<EngineDownload> d, const std::string&) {
        marks.push_back(d->private_session());
        d->cancel();
        held.push_back(std::move(d));
      },
  });
  for (bool private_mode : {false, true}) {
    ViewSpec options;
    options.private_mode = private_mode;
    options.handlers.on_navigation = [](const std::string&) { return true; };
    View* v = add_view(std::move(options));
    ASSERT_TRUE(v);
    v->load_url(server.base() + "/file.zip");
    ASSERT_TRUE(spin_until([&] { return marks.size() == (private_mode ? 2u : 1u); })) << "no download started";
  }
  EXPECT_EQ(marks, (std::vector<bool>{false, true}));
}

TEST_F(Navigation, ACrashedPageOffersToReload) {
  LoopbackServer server({{"/page", {.body = "<script>ipc.postMessage('page')</script>"}}});
  std::vector<std::string> messages;
  bool gone = false, loaded = false;
  // The messages are counted to follow the steps: the page's own is the first, the button's label
  // the second, and the page's again, after the reload, the third.
  View* v = make_view(ViewKind::Content, {
      .on_message = [&](std::string m) { messages.push_back(m); },
      .on_load = [&](bool started, std::string) { loaded = !started; },
      .on_process_gone = [&] { gone = true; },
  });
  std::string url = server.base() + "/page";
  v->load_url(url);
  ASSERT_TRUE(spin_until([&] { return messages.size() == 1; }));
  webkit_web_view_terminate_web_process(gtk::engine_view_of(*v));
  ASSERT_TRUE(spin_until([&] { return gone; })) << "the end of the process was not reported";
  // The first page's load left this true, so without the reset the wait below would end before the
  // crash page is there.
  loaded = false;
  v->load_html(crashed_page_html(url, true), url);
  ASSERT_TRUE(spin_until([&] { return loaded; }));
  v->eval("ipc.postMessage(document.getElementById('reload').textContent)");
  ASSERT_TRUE(spin_until([&] { return messages.size() == 2; }));
  EXPECT_EQ(messages[1], translate(linux_texts::kReload));
  EXPECT_EQ(v->url(), url);  // the address stays the page's
  v->eval("document.getElementById('reload').click()");
  ASSERT_TRUE(spin_until([&] { return messages.size() == 3; })) << "the button did not load the page again";
  // Only the page on the server posts this word, so the button must have fetched the real page and
  // not shown the crash page again.
  EXPECT_EQ(messages[2], "page");
}

}  // namespace
}  // namespace vesk
