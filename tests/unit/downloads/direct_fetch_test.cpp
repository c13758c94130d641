// vesk's own downloader against a loopback server that behaves well, and
// badly: no length, a wrong length, a huge length, a cut, a stall, ranges,
// a refused resume, redirect loops, other schemes, error statuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "common/loopback_server.h"
#include "downloads/direct_fetch.h"
#include "downloads/free_path.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using test::LoopbackServer;
using test::Reply;
using test::SeenRequest;

struct Folder {
  fs::path path;
  Folder() {
    static int n = 0;
    path = fs::temp_directory_path() / ("vesk-direct-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

DirectLimits quick() {
  DirectLimits l;
  l.connect_timeout = std::chrono::milliseconds(2000);
  l.stall_timeout = std::chrono::milliseconds(800);
  l.progress_every = std::chrono::milliseconds(0);
  return l;
}

struct Fetched {
  Result<std::uint64_t> result;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
};

Fetched fetch(Folder& f, const std::string& url, const DirectLimits& limits = quick(),
          std::atomic<bool>* cancel_flag = nullptr, const std::string& name = "file.zip") {
  auto target = reserve_download_path(f.path, name);
  EXPECT_TRUE(target.has_value());
  auto part = reserve_part_path(*target);
  EXPECT_TRUE(part.has_value());
  std::atomic<bool> own{false};
  Fetched run{fail("not run"), {}};
  run.result = direct_download({url, *target, *part, false}, limits, cancel_flag ? *cancel_flag : own,
                               [&](std::uint64_t r, std::uint64_t t) { run.progress.emplace_back(r, t); });
  return run;
}

const std::string kBody = [] {
  std::string s;
  for (int i = 0; i < 200000; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}();

TEST(DirectFetch, AWholeFileLandsOnItsTargetWithProgress) {
  LoopbackServer server([](const SeenRequest&) { return Reply::text(kBody); });
  Folder f;
  Fetched run = fetch(f, server.origin() + "/file.zip");
  ASSERT_TRUE(run.result.has_value()) << run.result.error();
  EXPECT_EQ(*run.result, kBody.size());
  EXPECT_EQ(read(f.path / "file.zip"), kBody);
  EXPECT_EQ(f.names(), std::vector<std::string>{"file.zip"});
  ASSERT_FALSE(run.progress.empty());
  EXPECT_EQ(run.progress.back(), std::make_pair(std::uint64_t(kBody.size()), std::uint64_t(kBody.size())));
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].headers["user-agent"].find("Edg/140"), std::string::npos);
  EXPECT_EQ(seen[0].headers.count("cookie"), 0u);
}

TEST(DirectFetch, CredentialsInTheAddressAreNotSent) {
  LoopbackServer server([](const SeenRequest&) { return Reply::text("ok"); });
  Folder f;
  std::string url = "http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/a.zip";
  ASSERT_TRUE(fetch(f, url).result.has_value());
  EXPECT_EQ(server.requests().at(0).headers.count("authorization"), 0u);
}

TEST(DirectFetch, BadAnswersGiveTheirReasonAndLeaveNoPart) {
  struct Case {
    const char* what;
    Reply reply;
    const char* reason;
  };
  auto with = [](auto change) {
    Reply r = Reply::text(kBody);
    change(r);
    return r;
  };
  const std::vector<Case> cases = {
      {"cut mid-body", with([](Reply& r) { r.send_only = 1000; }), "connexion perdue"},
      {"stall mid-body", with([](Reply& r) { r.send_only = 1000; r.stall = true; }), "connexion perdue"},
      {"more announced", with([](Reply& r) { r.announce = kBody.size() + 10; }), "connexion perdue"},
      {"10 GB announced", with([](Reply& r) { r.announce = 10ull << 30; }), nullptr},
      {"401", Reply::text("no", 401), "refusé par le site (connexion requise ?)"},
      {"403", Reply::text("no", 403), "refusé par le site (connexion requise ?)"},
      {"404", Reply::text("no", 404), "fichier introuvable sur le site"},
      {"500", Reply::text("no", 500), "le site a répondu 500"},
      {"to another scheme", Reply::redirect("file:///etc/passwd"), "connexion impossible"},
      {"to ftp", Reply::redirect("ftp://127.0.0.1/a.zip"), "connexion impossible"},
  };
  for (const auto& c : cases) {
    LoopbackServer server([&](const SeenRequest&) { return c.reply; });
    Folder f;
    Fetched run = fetch(f, server.origin() + "/file.zip");
    ASSERT_FALSE(run.result.has_value()) << c.what;
    // A 10 GB answer cut short fails on the disk's size or on the cut.
    if (c.reason) EXPECT_EQ(run.result.error(), c.reason) << c.what;
    else EXPECT_TRUE(run.result.error() == "disque plein" || run.result.error() == "connexion perdue") << run.result.error();
    // Only the empty reservation of the target is left (the list gives it back).
    EXPECT_EQ(f.names(), std::vector<std::string>{"file.zip"}) << c.what;
    EXPECT_EQ(fs::file_size(f.path / "file.zip"), 0u) << c.what;
  }
}

TEST(DirectFetch, ABodyWithoutLengthEndsWithTheConnection) {
  LoopbackServer server([](const SeenRequest&) {
    Reply r = Reply::text(kBody);
    r.no_length = true;
    return r;
  });
  Folder f;
  Fetched run = fetch(f, server.origin() + "/file.zip");
  ASSERT_TRUE(run.result.has_value()) << run.result.error();
  EXPECT_EQ(read(f.path / "file.zip"), kBody);
  EXPECT_EQ(run.progress.back().second, 0u);  // the size was never known
}

TEST(DirectFetch, NoServerIsNoConnection) {
  int port;
  { LoopbackServer server([](const SeenRequest&) { return Reply::text(""); }); port = server.port(); }
  Folder f;
  Fetched run = fetch(f, "http://127.0.0.1:" + std::to_string(port) + "/a.zip");
  EXPECT_EQ(run.result.error(), "connexion impossible");
}

TEST(DirectFetch, RedirectsAreFollowedButNotForEver) {
  std::string origin;
  LoopbackServer server([&](const SeenRequest& r) {
    if (r.target == "/loop") return Reply::redirect(origin + "/loop");
    if (r.target == "/moved") return Reply::redirect(origin + "/real.zip", 301);
    return Reply::text("real");
  });
  origin = server.origin();
  Folder f;
  Fetched ok = fetch(f, origin + "/moved");
  ASSERT_TRUE(ok.result.has_value());
  EXPECT_EQ(read(f.path / "file.zip"), "real");
  Folder g;
  EXPECT_EQ(fetch(g, origin + "/loop").result.error(), "connexion impossible");
  EXPECT_LE(server.requests().size(), 2u + 11u);
}

// A server that takes ranges: the first answer is cut, the next ones serve
// the range asked.
Reply ranged(const SeenRequest& r, bool refuse_resume) {
  auto range = r.headers.find("range");
  if (range == r.headers.end()) {
    Reply first = Reply::text(kBody);
    first.headers.emplace_back("Accept-Ranges", "bytes");
    first.send_only = 70000;
    return first;
  }
  if (refuse_resume) return Reply::text("", 416);
  std::size_t from = std::stoul(range->second.substr(6));
  Reply rest = Reply::text(kBody.substr(from), 206);
  rest.headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                 std::to_string(kBody.size() - 1) + "/" + std::to_string(kBody.size()));
  return rest;
}

TEST(DirectFetch, ACutBodyIsTakenUpWhereItStopped) {
  LoopbackServer server([](const SeenRequest& r) { return ranged(r, false); });
  Folder f;
  Fetched run = fetch(f, server.origin() + "/big.zip");
  ASSERT_TRUE(run.result.has_value()) << run.result.error();
  EXPECT_EQ(read(f.path / "file.zip"), kBody);
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].headers["range"], "bytes=70000-");
}

TEST(DirectFetch, ARefusedResumeStartsAgainOnce) {
  int asked = 0;
  LoopbackServer server([&](const SeenRequest& r) {
    ++asked;
    if (asked == 3) return Reply::text(kBody);  // the fresh start
    return ranged(r, true);
  });
  Folder f;
  Fetched run = fetch(f, server.origin() + "/big.zip");
  ASSERT_TRUE(run.result.has_value()) << run.result.error();
  EXPECT_EQ(read(f.path / "file.zip"), kBody);
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST(DirectFetch, ARangeIgnoredByTheServerRestartsTheFile) {
  int asked = 0;
  LoopbackServer server([&](const SeenRequest& r) {
    if (++asked == 1) return ranged(r, false);
    Reply all = Reply::text(kBody);  // 200 with the whole file
    return all;
  });
  Folder f;
  Fetched run = fetch(f, server.origin() + "/big.zip");
  ASSERT_TRUE(run.result.has_value()) << run.result.error();
  EXPECT_EQ(read(f.path / "file.zip"), kBody);
}

// A server that sends the first `sent` bytes of the body and then nothing,
// and limits that wait for it far longer than a test runs.
LoopbackServer::Handler stalling_after(std::size_t sent) {
  return [sent](const SeenRequest&) {
    Reply r = Reply::text(kBody);
    r.send_only = sent;
    r.stall = true;
    return r;
  };
}
DirectLimits patient() {
  DirectLimits slow = quick();
  slow.stall_timeout = std::chrono::milliseconds(30000);
  return slow;
}

TEST(DirectFetch, ACancelStopsAStalledTransferAndLeavesNoPart) {
  LoopbackServer server(stalling_after(5000));
  Folder f;
  std::atomic<bool> cancel{false};
  DirectLimits slow = patient();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  Fetched run = fetch(f, server.origin() + "/a.zip", slow, &cancel);
  stopper.join();
  EXPECT_EQ(run.result.error(), "annulé");
  EXPECT_EQ(f.names(), std::vector<std::string>{"file.zip"});
}

// Whole pieces are gathered before they are written; a transfer that then
// pauses still has every byte it got in its file.
TEST(DirectFetch, WhatCameBeforeAPauseIsInTheFile) {
  LoopbackServer server(stalling_after(4 * 16384));  // four of curl's whole pieces
  Folder f;
  std::atomic<bool> cancel{false};
  DirectLimits slow = patient();
  std::uintmax_t seen = 0;
  std::thread watcher([&] {
    fs::path part = f.path / "file.zip.part";
    for (int i = 0; i < 100 && seen < 4 * 16384; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::error_code ec;
      seen = fs::file_size(part, ec);
      if (ec) seen = 0;
    }
    cancel = true;
  });
  Fetched run = fetch(f, server.origin() + "/a.zip", slow, &cancel);
  watcher.join();
  EXPECT_EQ(seen, 4u * 16384);
  EXPECT_EQ(run.result.error(), "annulé");
}

TEST(DirectFetch, NeverWritesOverAFileItDidNotReserve) {
  LoopbackServer server([](const SeenRequest&) { return Reply::text("new"); });
  Folder f;
  std::ofstream(f.path / "mine.zip") << "precious";
  auto part = reserve_part_path(f.path / "mine.zip");
  ASSERT_TRUE(part);
  std::atomic<bool> cancel{false};
  auto result = direct_download({server.origin() + "/a.zip", f.path / "mine.zip", *part, false}, quick(), cancel, {});
  EXPECT_EQ(result.error(), "fichier impossible à finaliser");
  EXPECT_EQ(read(f.path / "mine.zip"), "precious");
  // The person chose to replace it in the save dialog: then it is replaced.
  result = direct_download({server.origin() + "/a.zip", f.path / "mine.zip", *part, true}, quick(), cancel, {});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(read(f.path / "mine.zip"), "new");
}

}  // namespace
}  // namespace vesk
