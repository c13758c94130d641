// The download list on the fake engine: where files go, the save dialog,
// the end of each download, the automatic retry and the take-over of hung
// downloads, file links, the commands and the snapshots.
#include <fstream>
#include <sstream>

#include "browser_fixture.h"
#include "common/loopback_server.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using State = EngineDownloadStatus::State;
using test::LoopbackServer;
using test::Reply;
using test::SeenRequest;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Downloads : public testing::BrowserTest {
 protected:
  void begin(bool ask = false, std::optional<std::string> url = std::nullopt) {
    platform.fake_system.downloads_folder = root / "Telechargements";
    start(url);
    state->settings.dl_ask = ask;
  }
  // The engine starts a download of `url`, the site naming it `suggested`.
  std::shared_ptr<fake::FakeDownload> engine_start(const std::string& url, const std::string& suggested,
                                                   std::uint64_t total = 100) {
    auto d = std::make_shared<fake::FakeDownload>(url);
    d->st.total = total;
    platform.web->downloads.on_start(d, suggested);
    platform.fake_loop.deliver(LoopEvent::Wake);
    return d;
  }
  void end(fake::FakeDownload& d, State st, int reason = 0) {
    d.finish(st, reason);
    platform.fake_loop.deliver(LoopEvent::Wake);
  }
  bool toasted(const std::string& text) {
    for (const auto& s : bar()->scripts)
      if (s.find("veskToast(") != std::string::npos && s.find(text) != std::string::npos) return true;
    return false;
  }
  const DownloadItem& item(std::size_t i = 0) { return state->downloads.items.at(i); }
  // Lets the direct transfers on workers report.
  void settle(std::function<bool()> done) { wait_for_workers(done, "the direct transfer never ended"); }
  fs::path folder() { return root / "Telechargements"; }
};

TEST_F(Downloads, EachFileGetsAFreeNameInTheFolderAndIsListed) {
  begin();
  auto a = engine_start("https://a.org/x/report.pdf", "../report.pdf");
  auto b = engine_start("https://a.org/x/report.pdf", "report.pdf");
  ASSERT_EQ(a->destinations.size(), 1u);
  EXPECT_EQ(a->destinations[0], folder() / "report.pdf");
  EXPECT_EQ(b->destinations[0], folder() / "report (1).pdf");
  ASSERT_EQ(state->downloads.items.size(), 2u);
  EXPECT_EQ(item(0).id, 2u);  // newest first
  EXPECT_EQ(item(1).id, 1u);
  EXPECT_TRUE(toasted("Téléchargement : report (1).pdf"));
  // A folder chosen in the settings wins while it exists.
  fs::create_directories(root / "choisi");
  state->settings.dl_dir = (root / "choisi").string();
  auto c = engine_start("https://a.org/y", "");
  EXPECT_EQ(c->destinations[0], root / "choisi" / "y");
  state->settings.dl_dir = (root / "parti").string();
  auto d = engine_start("https://a.org/download.php?id=3", "");
  EXPECT_EQ(d->destinations[0], folder() / "download.php");
}

TEST_F(Downloads, TheEndOfAnEngineDownloadSetsItsStateAndToast) {
  struct Case { State st; int reason; bool cancel; std::uint8_t state; const char* reason_text; const char* toast; };
  const Case cases[] = {
      {State::Completed, 0, false, 1, "", "Téléchargé : f.bin"},
      {State::Interrupted, 26, false, 3, "", "Annulé : f.bin"},
      {State::Interrupted, 12, true, 3, "", "Annulé : f.bin"},
      {State::Interrupted, 22, false, 2, "refusé par le site (connexion requise ?)",
       "Échec (refusé par le site (connexion requise ?)) : f.bin"},
      {State::Interrupted, 6, false, 2, "bloqué par la vérification de Windows", "Échec (bloqué"},
      {State::Interrupted, 3, false, 2, "disque plein", "Échec (disque plein) : f.bin"},
  };
  begin();
  for (const auto& c : cases) {
    fs::remove_all(folder());
    auto d = engine_start("https://a.org/f.bin", "f.bin");
    if (c.cancel) {
      shell(R"({"cmd":"dl.cancel","id":)" + std::to_string(item().id) + "}");
      EXPECT_EQ(d->cancels, 1);
    }
    if (c.state == 1) std::ofstream(folder() / "f.bin") << "12345";
    end(*d, c.st, c.reason);
    EXPECT_EQ(item().state, c.state) << c.reason;
    EXPECT_EQ(item().reason, c.reason_text);
    EXPECT_TRUE(toasted(c.toast)) << c.toast;
    // A download that did not end well gives its name back.
    if (c.state == 1) {
      EXPECT_EQ(item().total, 5u);
    } else {
      EXPECT_FALSE(fs::exists(folder() / "f.bin")) << c.reason;
    }
  }
  // Failed and cancelled items can be retried; the snapshot says so.
  shell(R"({"cmd":"panel","open":true,"page":"dl"})");
  Json panel;
  for (auto& t : state->tabs.list)
    if (t.is_panel) panel = last_state(fake(t.view));
  ASSERT_TRUE(panel["dl"].is_array());
  EXPECT_EQ(panel["dl"][0]["retry"], true);
  EXPECT_EQ(panel["dl"][0]["state"], 2);
  EXPECT_EQ(panel["dl"].back()["retry"], false);  // done
  EXPECT_EQ(panel["dlcfg"]["check"], false);
}

TEST_F(Downloads, OnlyNetworkFailuresAreFetchedAgainDirectly) {
  LoopbackServer server([](const SeenRequest&) { return Reply::text("direct bytes"); });
  begin();
  // A block, a cancel or the disk: final.
  for (int reason : {6, 26, 3}) {
    auto d = engine_start(server.origin() + "/a.bin", "a.bin");
    end(*d, State::Interrupted, reason);
    EXPECT_FALSE(item().retried) << reason;
    EXPECT_NE(item().state, 0) << reason;
  }
  EXPECT_TRUE(server.requests().empty());
  // The network broke it: vesk fetches it itself, once.
  auto d = engine_start(server.origin() + "/b.bin", "b.bin");
  end(*d, State::Interrupted, 14);
  EXPECT_TRUE(toasted("Le téléchargement a coincé : vesk le refait lui-même"));
  EXPECT_TRUE(item().retried);
  settle([&] { return item().state != 0; });
  EXPECT_EQ(item().state, 1);
  EXPECT_EQ(read_all(folder() / "b.bin"), "direct bytes");
  EXPECT_FALSE(fs::exists(folder() / "b.bin.part"));
}

TEST_F(Downloads, AHungDownloadIsCheckedThenTakenOverOnce) {
  LoopbackServer server([](const SeenRequest&) { return Reply::text("whole"); });
  begin();
  auto d = engine_start(server.origin() + "/h.bin", "h.bin", 5);
  d->st.received = 5;
  platform.fake_loop.advance(Millis(600));
  EXPECT_FALSE(item().checking);
  for (int i = 0; i < 10; ++i) platform.fake_loop.advance(Millis(500));
  EXPECT_TRUE(item().checking);
  EXPECT_EQ(d->cancels, 0);
  for (int i = 0; i < 18; ++i) platform.fake_loop.advance(Millis(500));
  EXPECT_EQ(d->cancels, 1);
  EXPECT_TRUE(toasted("Le téléchargement coince : vesk le refait lui-même"));
  settle([&] { return item().state != 0; });
  // The engine's late news of it changes nothing.
  end(*d, State::Interrupted, 26);
  EXPECT_EQ(item().state, 1);
  EXPECT_EQ(read_all(folder() / "h.bin"), "whole");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(Downloads, TheSaveDialogDecidesOrCancels) {
  begin(true);
  auto d = engine_start("https://a.org/x/doc.pdf", "doc.pdf");
  ASSERT_EQ(platform.fake_system.dialogs.size(), 1u);
  EXPECT_EQ(platform.fake_system.dialogs[0].kind, DialogKind::Save);
  EXPECT_EQ(platform.fake_system.dialogs[0].file_name, "doc.pdf");
  EXPECT_EQ(platform.fake_system.dialogs[0].folder, folder());
  platform.fake_system.answer_dialog(std::nullopt);
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_EQ(d->cancels, 1);
  EXPECT_TRUE(state->downloads.items.empty());
  EXPECT_TRUE(toasted("Téléchargement annulé"));

  fs::create_directories(root / "ailleurs");
  auto e = engine_start("https://a.org/x/doc.pdf", "doc.pdf");
  platform.fake_system.answer_dialog(root / "ailleurs" / "mine.pdf");
  platform.fake_loop.deliver(LoopEvent::Wake);
  ASSERT_EQ(e->destinations.size(), 1u);
  EXPECT_EQ(e->destinations[0], root / "ailleurs" / "mine.pdf");
  ASSERT_EQ(state->downloads.items.size(), 1u);
  // The next dialog opens where the last file went.
  engine_start("https://a.org/x/doc2.pdf", "doc2.pdf");
  EXPECT_EQ(platform.fake_system.dialogs.back().folder, root / "ailleurs");
}

TEST_F(Downloads, AFolderThatRefusesGivesItsReasonAndWritesNothing) {
  begin();
  // The folder became a file: nothing can be made in it, even by root.
  std::ofstream(folder()) << "not a folder";
  auto d = engine_start("https://a.org/f.zip", "f.zip");
  EXPECT_EQ(d->cancels, 1);
  EXPECT_TRUE(d->destinations.empty());
  end(*d, State::Interrupted, 26);
  EXPECT_EQ(item().state, 2);
  EXPECT_EQ(item().reason, "accès refusé au dossier");
  EXPECT_EQ(read_all(folder()), "not a folder");
}

TEST_F(Downloads, FileLinksAreFetchedDirectlyAndHandedBackOnFailure) {
  LoopbackServer server([](const SeenRequest& r) {
    if (r.target == "/broken.zip") return Reply::text("no", 500);
    Reply slow = Reply::text(std::string(100000, 'z'));
    if (r.target == "/slow.zip") {
      slow.send_only = 1000;
      slow.stall = true;
    }
    return slow;
  });
  begin(false, "https://a.org/");
  fake::FakeView* page = view_of_tab(0);
  ASSERT_TRUE(page->options.handlers.on_navigation);
  std::string link = server.origin() + "/get/Setup.ZIP?v=2";
  EXPECT_FALSE(page->options.handlers.on_navigation(link));  // not for the engine
  platform.fake_loop.deliver(LoopEvent::Wake);
  settle([&] { return !state->downloads.items.empty() && item().state != 0; });
  EXPECT_EQ(item().state, 1);
  EXPECT_EQ(read_all(folder() / "Setup.ZIP").size(), 100000u);

  // A failure goes back to the engine once, through the page's tab.
  std::string broken = server.origin() + "/broken.zip";
  EXPECT_FALSE(page->options.handlers.on_navigation(broken));
  platform.fake_loop.deliver(LoopEvent::Wake);
  settle([&] { return !page->loads.empty() && page->loads.back() == broken; });
  EXPECT_EQ(state->downloads.items.size(), 1u);  // the direct item left the list
  EXPECT_TRUE(page->options.handlers.on_navigation(broken));
  EXPECT_FALSE(fs::exists(folder() / "broken.zip"));

  // A cancel half-way leaves no ".part".
  EXPECT_FALSE(page->options.handlers.on_navigation(server.origin() + "/slow.zip"));
  platform.fake_loop.deliver(LoopEvent::Wake);
  settle([&] { return fs::exists(folder() / "slow.zip.part") && fs::file_size(folder() / "slow.zip.part") > 0; });
  shell(R"({"cmd":"dl.cancel","id":)" + std::to_string(item().id) + "}");
  settle([&] { return item().state != 0; });
  EXPECT_EQ(item().state, 3);
  EXPECT_TRUE(toasted("Annulé : slow.zip"));
  EXPECT_FALSE(fs::exists(folder() / "slow.zip.part"));
  EXPECT_FALSE(fs::exists(folder() / "slow.zip"));
}

TEST_F(Downloads, AnInterceptedLinkAsksWhereWhenTheSettingSaysSo) {
  LoopbackServer server([](const SeenRequest&) { return Reply::text("chosen bytes"); });
  begin(true, "https://a.org/");
  post(FileLinkIntercepted{state->tabs.list.at(0).id, server.origin() + "/a.zip"});
  ASSERT_EQ(platform.fake_system.dialogs.size(), 1u);
  EXPECT_EQ(platform.fake_system.dialogs[0].file_name, "a.zip");
  platform.fake_system.answer_dialog(std::nullopt);
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_TRUE(state->downloads.items.empty());
  EXPECT_TRUE(toasted("Téléchargement annulé"));
  EXPECT_TRUE(server.requests().empty());
  // Chosen: the person's file, replaced as the dialog agreed.
  fs::create_directories(root / "ici");
  std::ofstream(root / "ici" / "old.zip") << "old";
  post(FileLinkIntercepted{state->tabs.list.at(0).id, server.origin() + "/a.zip"});
  platform.fake_system.answer_dialog(root / "ici" / "old.zip");
  platform.fake_loop.deliver(LoopEvent::Wake);
  settle([&] { return !state->downloads.items.empty() && item().state != 0; });
  EXPECT_EQ(item().state, 1);
  EXPECT_EQ(read_all(root / "ici" / "old.zip"), "chosen bytes");
}

TEST_F(Downloads, QuittingLeavesNoPartOrEmptyReservation) {
  LoopbackServer server([](const SeenRequest&) {
    Reply r = Reply::text(std::string(100000, 'q'));
    r.send_only = 1000;
    r.stall = true;
    return r;
  });
  begin(false, "https://a.org/");
  post(FileLinkIntercepted{state->tabs.list.at(0).id, server.origin() + "/q.zip"});
  auto engine = engine_start("https://a.org/e.bin", "e.bin");
  settle([&] { return fs::exists(folder() / "q.zip.part") && fs::file_size(folder() / "q.zip.part") > 0; });
  platform.fake_loop.deliver(LoopEvent::CloseRequested);
  for (int i = 0; i < 100 && state->workers.running() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(engine->cancels, 1);
  EXPECT_TRUE(fs::is_empty(folder())) << "left in the folder";
}

TEST_F(Downloads, CommandsOnTheList) {
  begin();
  auto a = engine_start("https://a.org/a.bin", "a.bin");
  auto b = engine_start("https://a.org/b.bin", "b.bin");
  auto c = engine_start("https://a.org/c.bin", "c.bin");
  std::ofstream(folder() / "a.bin") << "a";
  end(*a, State::Completed);
  end(*b, State::Interrupted, 26);
  // Running items stay.
  shell(R"({"cmd":"dl.remove","id":3})");
  EXPECT_EQ(state->downloads.items.size(), 3u);
  shell(R"({"cmd":"dl.open","id":1})");
  ASSERT_EQ(platform.fake_system.opened.size(), 1u);
  EXPECT_EQ(platform.fake_system.opened[0], folder() / "a.bin");
  shell(R"({"cmd":"dl.open","id":2})");
  EXPECT_EQ(platform.fake_system.opened.size(), 1u);
  shell(R"({"cmd":"dl.show","id":1})");
  EXPECT_EQ(platform.fake_system.shown_in_folder, std::vector<fs::path>{folder() / "a.bin"});
  shell(R"({"cmd":"dl.clear"})");
  ASSERT_EQ(state->downloads.items.size(), 1u);
  EXPECT_EQ(item().id, 3u);
  // The diagnostic text: no credentials, no query.
  engine_start("https://me:hunter2@a.org/d.bin?token=s3cret", "d.bin");
  shell(R"({"cmd":"dl.diag"})");
  const std::string& copied = platform.fake_system.clipboard;
  EXPECT_TRUE(copied.starts_with("vesk 3.0.0 — détails des téléchargements\n"));
  EXPECT_NE(copied.find("https://a.org/d.bin"), std::string::npos) << copied;
  EXPECT_EQ(copied.find("hunter2"), std::string::npos);
  EXPECT_EQ(copied.find("s3cret"), std::string::npos);
  EXPECT_TRUE(toasted("Détails copiés : colle-les à k7mo"));
  // Settings.
  shell(R"({"cmd":"dl.ask","on":false})");
  EXPECT_FALSE(state->settings.dl_ask);
  shell(R"({"cmd":"dl.ask","on":"yes"})");
  EXPECT_TRUE(state->settings.dl_ask);
  shell(R"({"cmd":"dl.smartscreen","on":true})");
  EXPECT_TRUE(state->settings.smartscreen);
  EXPECT_EQ(platform.web->reputation_checks.back(), true);
  shell(R"({"cmd":"dl.dir"})");
  ASSERT_EQ(platform.fake_system.dialogs.back().kind, DialogKind::Folder);
  fs::create_directories(root / "neuf");
  platform.fake_system.answer_dialog(root / "neuf");
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_EQ(state->settings.dl_dir, (root / "neuf").string());
  Json bar_state = last_state(bar());
  EXPECT_EQ(bar_state["dl"]["count"], 2);
  EXPECT_EQ(bar_state["dl"]["running"], 2);
  shell(R"({"cmd":"dl.dirreset"})");
  EXPECT_EQ(state->settings.dl_dir, "");
}

}  // namespace
}  // namespace vesk
