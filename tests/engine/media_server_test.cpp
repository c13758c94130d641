// The loopback listener that serves the background video to the engine's
// media player.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine_fixture.h"
#include "platform/gtk/media_server.h"

namespace vesk {
namespace {

// One plain HTTP exchange with the listener.
std::string fetch(const std::string& base, const std::string& path_and_headers,
                  const std::string& method = "GET") {
  std::string rest = base.substr(std::string("http://127.0.0.1:").size());
  int port = std::stoi(rest.substr(0, rest.find('/')));
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return "";
  timeval tv{10, 0};  // a listener that stopped answering fails the test, never hangs it
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string req = method + " " + path_and_headers + "\r\n\r\n";
  ::send(fd, req.data(), req.size(), 0);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

class Media : public testing::EngineTest {};

TEST_F(Media, ServesOnlyTheBackgroundToWhoeverHoldsTheSecret) {
  std::ofstream(root / "fond-1.webm", std::ios::binary) << std::string(1000, 'v');
  cache->write([&](PageCacheData& d) {
    d.background = CachedFile{"fond-1.webm", root / "fond-1.webm", nullptr};
    d.start_html = "START";
  });
  std::string base = context->media_base_url();
  ASSERT_TRUE(base.starts_with("http://127.0.0.1:"));
  std::string secret = base.substr(base.rfind('/'));
  ASSERT_GE(secret.size(), 30u);

  std::string r = fetch(base, secret + "/fond?v=1 HTTP/1.1\r\nHost: x\r\nRange: bytes=100-");
  EXPECT_TRUE(r.starts_with("HTTP/1.1 206 Partial Content\r\n")) << r.substr(0, 80);
  EXPECT_NE(r.find("Content-Range: bytes 100-999/1000\r\n"), std::string::npos);
  EXPECT_NE(r.find("Content-Type: video/webm\r\n"), std::string::npos);
  EXPECT_TRUE(r.ends_with("\r\n\r\n" + std::string(900, 'v')));

  for (const std::string& p : {std::string("/wrongsecret/fond HTTP/1.1"), secret + "/start HTTP/1.1",
                                secret + "/../fond HTTP/1.1", std::string("/fond HTTP/1.1")})
    EXPECT_TRUE(fetch(base, p).starts_with("HTTP/1.1 404")) << p;
}

// Hundreds of local clients that connect and send a byte (no secret needed),
// even enough to use up the process's file descriptors, must not stop the
// listener: once they go quiet or go away, the video is served again.
// Starving a process of descriptors would upset the engine's own threads, so
// the listener runs alone in a child run of this program (the test below).
TEST(MediaFlood, StallingClientsNeverStopTheListener) {
  if (std::getenv("VESK_MEDIA_FLOOD_CHILD")) GTEST_SKIP() << "the child runs the flood itself";
  char exe[4096];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  std::string cmd = std::string("VESK_MEDIA_FLOOD_CHILD=1 '") + exe +
                    "' --gtest_filter=MediaFloodChild.* --gtest_brief=1 > /dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << "the listener stopped answering after the flood";
}

TEST(MediaFloodChild, Flood) {
  if (!std::getenv("VESK_MEDIA_FLOOD_CHILD")) GTEST_SKIP() << "run by MediaFlood in a child";
  gtk::MediaServer server([](const SchemeRequest& r) {
    return r.path == "/fond" ? SchemeResponse{206, {{"Content-Range", "bytes 0-999/1000"}}, std::string(1000, 'v')}
                             : SchemeResponse{404, {}, {}};
  });
  std::string base = server.base_url();
  ASSERT_FALSE(base.empty());
  std::string secret = base.substr(base.rfind('/'));
  int port = std::stoi(base.substr(17, base.rfind('/') - 17));

  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  std::size_t open_now = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd"); it != std::filesystem::directory_iterator(); ++it)
    ++open_now;
  rlimit tight = before;
  tight.rlim_cur = open_now + 150;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<int> clients;
  for (int i = 0; i < 300; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) break;  // this process is out of descriptors too
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    (void)::send(fd, "G", 1, MSG_NOSIGNAL);
    clients.push_back(fd);
  }
  EXPECT_GT(clients.size(), 100u);
  ::usleep(500 * 1000);  // the listener meets the descriptor limit meanwhile
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);

  // Still connected and stalling: the video is served all the same.
  std::string r = fetch(base, secret + "/fond?v=1 HTTP/1.1\r\nHost: x");
  EXPECT_TRUE(r.starts_with("HTTP/1.1 206 Partial Content\r\n")) << r.substr(0, 80);
  EXPECT_TRUE(r.ends_with(std::string(1000, 'v')));
  for (int fd : clients) ::close(fd);

  std::string head = fetch(base, secret + "/fond?v=1 HTTP/1.1\r\nHost: x", "HEAD");
  EXPECT_TRUE(head.starts_with("HTTP/1.1 206 Partial Content\r\n")) << head.substr(0, 80);
  EXPECT_NE(head.find("Content-Length: 1000\r\n"), std::string::npos);
  EXPECT_TRUE(head.ends_with("\r\n\r\n"));  // the head alone
}

}  // namespace
}  // namespace vesk
