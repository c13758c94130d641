// The loopback listener that serves the background video to the engine's
// media player.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "engine_fixture.h"

namespace vesk {
namespace {

// One plain HTTP exchange with the listener.
std::string fetch(const std::string& base, const std::string& path_and_headers) {
  std::string rest = base.substr(std::string("http://127.0.0.1:").size());
  int port = std::stoi(rest.substr(0, rest.find('/')));
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return "";
  std::string req = "GET " + path_and_headers + "\r\n\r\n";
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

}  // namespace
}  // namespace vesk
