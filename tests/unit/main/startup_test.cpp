#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "extensions/extension_storage.h"
#include "main/startup/data_dir.h"
#include "main/startup/failure_report.h"
#include "main/startup/instance_name.h"
#include "platform/fake/fake_platform.h"
#include "platform/posix/unix_socket_channel.h"
#include "settings/i18n/language.h"
#include "util/files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  TempDir() {
    path = fs::temp_directory_path() / ("vesk-t-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
  static inline int n = 0;
};

TEST(ResolveDataDir, PrefersAWritableFolderBesideTheExecutable) {
  TempDir t;
  fake::FakeSystem sys;
  sys.exe = t.path / "vesk";
  sys.vars["XDG_DATA_HOME"] = (t.path / "xdg").string();
  DataDir d = resolve_data_dir(sys);
  EXPECT_EQ(d.root, t.path / "Vesk-data");
  EXPECT_TRUE(fs::is_directory(d.web_dir));
  EXPECT_TRUE(fs::is_directory(d.extensions_dir));
  EXPECT_FALSE(fs::exists(d.root / ".test"));  // the probe is removed
  EXPECT_EQ(d.settings_file, d.root / "reglages.json");
  EXPECT_EQ(d.cleanup_file, d.root / "a-nettoyer.json");
  EXPECT_EQ(d.vault_file, d.root / "coffre.vesk");
  EXPECT_EQ(has_portable_data(sys), true);
}

// A portable copy on a read-only medium: the data goes to the per-user
// folder, and the browser says where (nothing seems lost).
TEST(ResolveDataDir, AReadOnlyPortableFolderIsNamedNotSilentlyLeft) {
  TempDir t;
  // A probe that cannot be written, whoever runs the test (root included).
  fs::create_directories(t.path / "Vesk-data" / ".test");
  fake::FakeSystem sys;
  sys.exe = t.path / "vesk";
  sys.vars["XDG_DATA_HOME"] = (t.path / "xdg").string();
  DataDir d = resolve_data_dir(sys);
  EXPECT_EQ(d.root, t.path / "xdg" / "vesk");
  EXPECT_EQ(d.unwritable_portable, t.path / "Vesk-data");
}

TEST(ResolveDataDir, FallsBackToThePerUserFolder) {
  TempDir t;
  std::ofstream(t.path / "file") << "x";  // Vesk-data cannot be made under a file
  fake::FakeSystem sys;
  sys.exe = t.path / "file" / "vesk";
  sys.vars["XDG_DATA_HOME"] = (t.path / "xdg").string();
  EXPECT_EQ(resolve_data_dir(sys).root, t.path / "xdg" / "vesk");
  EXPECT_EQ(has_portable_data(sys), false);

  sys.vars.erase("XDG_DATA_HOME");
  sys.vars["HOME"] = (t.path / "home").string();
  EXPECT_EQ(resolve_data_dir(sys).root, t.path / "home" / ".local" / "share" / "vesk");

  sys.exe.reset();  // the executable's path unknown: no portable test at all
  EXPECT_EQ(has_portable_data(sys), std::nullopt);
}

TEST(InstanceName, HashesTheDataFolder) {
  // First 6 bytes of SHA-256("/home/ana/.local/share/vesk").
  EXPECT_EQ(instance_name("/home/ana/.local/share/vesk"), "vesk-762a6e1d3fad");
  // Linux paths are case-sensitive: two folders, two names.
  EXPECT_NE(instance_name("/home/ana/Vesk-data"), instance_name("/home/ana/vesk-data"));
  // Windows paths are not: full Unicode lower-casing, not only A-Z.
  EXPECT_EQ(windows_pipe_name("C:\\Users\\\xC3\x89LODIE\\Vesk"),
            windows_pipe_name("c:\\users\\\xC3\xA9lodie\\vesk"));
  EXPECT_TRUE(windows_pipe_name("C:\\x").starts_with("\\\\.\\pipe\\vesk-"));
  EXPECT_EQ(windows_pipe_name("C:\\x").size(), std::string("\\\\.\\pipe\\vesk-").size() + 12);
}

TEST(InstanceChannel, HandsTheAddressToTheRunningBrowser) {
  TempDir t;
  fs::permissions(t.path, fs::perms::owner_all, fs::perm_options::replace);
  auto first = make_unix_socket_channel(t.path, "vesk-abc", t.path / "data");
  auto second = make_unix_socket_channel(t.path, "vesk-abc", t.path / "data");
  EXPECT_EQ(second->send("x"), SendResult::NoServer);  // nobody yet

  ASSERT_TRUE(first->claim());
  EXPECT_FALSE(second->claim());  // the name is taken while the first runs

  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> got;
  first->serve([&](std::string text) {
    std::lock_guard l(mu);
    got.push_back(std::move(text));
    cv.notify_all();
    return true;
  });
  EXPECT_EQ(second->send("https://example.org/\xC3\xA9"), SendResult::Sent);
  EXPECT_EQ(second->send(""), SendResult::Sent);
  std::unique_lock l(mu);
  ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(5), [&] { return got.size() == 2; }));
  EXPECT_EQ(got[0], "https://example.org/\xC3\xA9");
  EXPECT_EQ(got[1], "");
}

// A client that sends part of an address and stalls must neither hold up
// another start's hand-over nor have its half text opened.
TEST(InstanceChannel, AStalledClientNeitherDelaysOthersNorHandsOverHalfAText) {
  TempDir t;
  fs::permissions(t.path, fs::perms::owner_all, fs::perm_options::replace);
  auto server = make_unix_socket_channel(t.path, "vesk-stall", t.path / "data");
  ASSERT_TRUE(server->claim());
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> got;
  server->serve([&](std::string text) {
    std::lock_guard l(mu);
    got.push_back(std::move(text));
    cv.notify_all();
    return true;
  });

  int stalled = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = (t.path / "vesk-stall").string();
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::connect(stalled, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::send(stalled, "https://half", 12, MSG_NOSIGNAL), 12);

  auto other = make_unix_socket_channel(t.path, "vesk-stall", t.path / "data");
  EXPECT_EQ(other->send("https://whole.example/"), SendResult::Sent);
  std::unique_lock l(mu);
  ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return !got.empty(); }));
  EXPECT_EQ(got.front(), "https://whole.example/");
  // Past the stalled client's deadline: its half address was dropped, never
  // handed on, and the client was let go.
  cv.wait_for(l, std::chrono::seconds(3), [&] { return got.size() > 1; });
  EXPECT_EQ(got, std::vector<std::string>{"https://whole.example/"});
  timeval tv{5, 0};
  ::setsockopt(stalled, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char c;
  EXPECT_EQ(::recv(stalled, &c, 1, 0), 0);
  ::close(stalled);
}

TEST(InstanceChannel, AStaleSocketDoesNotBlockStartUp) {
  TempDir t;
  {
    // A crashed browser leaves its socket file behind, but not its lock.
    std::ofstream(t.path / "vesk-stale") << "";
  }
  auto c = make_unix_socket_channel(t.path, "vesk-stale", t.path / "data");
  EXPECT_EQ(c->send("x"), SendResult::NoServer);
  EXPECT_TRUE(c->claim());
}

TEST(DataDir, StartUpRemovesTheTemporaryFilesOfInterruptedSaves) {
  TempDir t;
  DataDir dir = data_dir_at(t.path);
  fs::create_directories(dir.extensions_dir / "abcdefghijklmnopabcdefghijklmnop");
  fs::create_directories(extension_storage_dir(dir.root));
  const fs::path stored = extension_storage_file(dir.root, "abcdefghijklmnopabcdefghijklmnop");
  for (const fs::path& p : {dir.root / "reglages.json.tmp", dir.root / "coffre.vesk.tmp-42",
                            dir.extensions_dir / "abcdefghijklmnopabcdefghijklmnop" / "manifest.json.tmp",
                            fs::path(stored.string() + ".tmp")})
    std::ofstream(p) << "half";
  std::ofstream(dir.root / "reglages.json") << "{}";
  remove_interrupted_saves(dir);
  EXPECT_FALSE(fs::exists(dir.root / "reglages.json.tmp"));
  EXPECT_FALSE(fs::exists(dir.root / "coffre.vesk.tmp-42"));
  EXPECT_FALSE(fs::exists(dir.extensions_dir / "abcdefghijklmnopabcdefghijklmnop" / "manifest.json.tmp"));
  EXPECT_FALSE(fs::exists(stored.string() + ".tmp"));
  EXPECT_TRUE(fs::exists(dir.root / "reglages.json"));
}

// Two browsers on one data folder would overwrite each other's settings:
// whatever the channel (another runtime folder, or none at all), the second
// claim of the folder fails while the first browser lives.
TEST(InstanceChannel, OneBrowserPerDataFolderWhateverTheChannel) {
  TempDir t;
  fs::create_directories(t.path / "run-a");
  fs::create_directories(t.path / "run-b");
  fs::create_directories(t.path / "data");
  auto first = make_unix_socket_channel(t.path / "run-a", "vesk-x", t.path / "data");
  ASSERT_TRUE(first->claim());
  EXPECT_FALSE(make_unix_socket_channel(t.path / "run-b", "vesk-x", t.path / "data")->claim());
  EXPECT_FALSE(make_lone_channel(t.path / "data")->claim());
  // Another folder is another browser.
  fs::create_directories(t.path / "other");
  EXPECT_TRUE(make_lone_channel(t.path / "other")->claim());
}

// With no private runtime folder the socket lives in the data folder, so a
// second start still reaches the running browser.
TEST(InstanceChannel, ASocketInTheDataFolderStillHandsOver) {
  TempDir t;
  fs::create_directories(t.path / "data");
  auto running = make_unix_socket_channel(t.path / "data", "vesk-y", t.path / "data");
  ASSERT_TRUE(running->claim());
  std::mutex mu;
  std::condition_variable cv;
  std::string got;
  running->serve([&](std::string text) {
    std::lock_guard l(mu);
    got = std::move(text);
    cv.notify_all();
    return true;
  });
  auto second = make_unix_socket_channel(t.path / "data", "vesk-y", t.path / "data");
  EXPECT_FALSE(second->claim());
  EXPECT_EQ(second->send("https://example.org/"), SendResult::Sent);
  std::unique_lock l(mu);
  ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(5), [&] { return !got.empty(); }));
  EXPECT_EQ(got, "https://example.org/");
}

TEST(PrivateRuntimeDir, RefusesAFolderOthersCanReach) {
  TempDir t;
  fs::permissions(t.path, fs::perms::all, fs::perm_options::replace);
  auto dir = private_runtime_dir(t.path.c_str());
  ASSERT_TRUE(dir);
  EXPECT_NE(*dir, t.path);  // falls back to a private /tmp folder
  EXPECT_EQ(fs::status(*dir).permissions() & fs::perms::all, fs::perms::owner_all);
  fs::permissions(t.path, fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_EQ(private_runtime_dir(t.path.c_str()), t.path);
}

TEST(StartupFailure, WritesTheReportAndOpensIt) {
  TempDir t;
  fake::FakeSystem sys;
  set_active_language("fr");
  report_startup_failure(sys, t.path, "WebKit introuvable");
  auto text = read_file(t.path / "erreur.txt");
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("vesk n'a pas pu d\xC3\xA9marrer.\r\n\r\nWebKit introuvable\r\n\r\n"));
  EXPECT_TRUE(text->ends_with("\r\n"));
  ASSERT_EQ(sys.opened.size(), 1u);
  EXPECT_EQ(sys.opened[0], t.path / "erreur.txt");
  EXPECT_NE(text->find("WebKitGTK"), std::string::npos);
  // The report is written in the interface language.
  set_active_language("en");
  EXPECT_FALSE(startup_failure_text("x").starts_with("vesk n'a pas pu"));
  set_active_language("fr");
}

}  // namespace
}  // namespace vesk
