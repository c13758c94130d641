#include "platform/gtk/media_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <thread>

namespace vesk::gtk {

namespace {

constexpr std::size_t kMaxRequest = 16384;

std::string random_secret() {
  std::random_device rd;
  static constexpr char hex[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 32; ++i) s += hex[rd() % 16];
  return s;
}

const char* reason_of(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 416: return "Range Not Satisfiable";
    default: return "Not Found";
  }
}

void send_all(int fd, const std::string& data) {
  std::size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += static_cast<std::size_t>(n);
  }
}

void answer(int fd, const std::string& secret, const SchemeHandler& serve) {
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string req;
  char buf[4096];
  while (req.find("\r\n\r\n") == std::string::npos && req.size() < kMaxRequest) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    req.append(buf, static_cast<std::size_t>(n));
  }
  SchemeResponse res;  // 404 unless the request is ours and for the background
  std::size_t line_end = req.find("\r\n");
  std::string line = req.substr(0, line_end);
  std::string prefix = "GET /" + secret + "/fond";
  if (line_end != std::string::npos && line.starts_with(prefix)) {
    std::string target = line.substr(4, line.find(' ', 4) - 4);  // /<secret>/fond?v=…
    std::string path = target.substr(secret.size() + 1);
    SchemeRequest r{"http://vesk.localhost" + path, path.substr(0, path.find('?')), {}};
    std::size_t pos = line_end + 2;
    while (pos < req.size()) {
      std::size_t end = req.find("\r\n", pos);
      if (end == std::string::npos || end == pos) break;
      std::string h = req.substr(pos, end - pos);
      if (auto colon = h.find(':'); colon != std::string::npos) {
        std::size_t v = h.find_first_not_of(' ', colon + 1);
        r.headers.emplace_back(h.substr(0, colon), v == std::string::npos ? "" : h.substr(v));
      }
      pos = end + 2;
    }
    res = serve(r);
  }
  std::string head = "HTTP/1.1 " + std::to_string(res.status) + " " + reason_of(res.status) + "\r\n";
  bool has_length = false;
  for (const auto& [k, v] : res.headers) {
    head += k + ": " + v + "\r\n";
    if (strcasecmp(k.c_str(), "Content-Length") == 0) has_length = true;
  }
  if (!has_length) head += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
  head += "Connection: close\r\n\r\n";
  send_all(fd, head);
  if (line.starts_with("GET ")) send_all(fd, res.body);
}

}  // namespace

MediaServer::MediaServer(SchemeHandler serve) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return;
  }
  std::string secret = random_secret();
  base_url_ = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/" + secret;
  // Lives as long as the process, like the web context that owns it.
  std::thread([fd, secret, serve = std::move(serve)] {
    while (true) {
      int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      std::thread([c, secret, serve] {
        answer(c, secret, serve);
        ::close(c);
      }).detach();
    }
  }).detach();
}

}  // namespace vesk::gtk
