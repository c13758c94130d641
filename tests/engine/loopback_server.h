#pragma once
// A tiny HTTP server on 127.0.0.1 for engine tests: fixed answers by path,
// every asked path recorded.
#include "loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vesk::testing {

struct Answer {
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
  std::string extra_headers;  // whole lines, each ending with \r\n
  std::string status = "200 OK";
};

class LoopbackServer {
 public:
  explicit LoopbackServer(std::map<std::string, Answer> routes) : routes_(std::move(routes)) {
    LoopbackSocket s = bind_loopback();
    fd_ = s.fd;
    port_ = s.port;
    ::listen(fd_, 16);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    // A connection the engine opened ahead of time and never used would
    // keep the server waiting for its request.
    if (int c = conn_.load(); c >= 0) ::shutdown(c, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The same server under another host name: another site to the engine.
  std::string localhost_base() const { return "http://localhost:" + std::to_string(port_); }
  std::vector<std::string> asked() {
    std::lock_guard lock(mu_);
    return asked_;
  }

 private:
  void serve() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      conn_ = c;
      // The destructor may have looked at conn_ just before it was set. Testing stop_ after the
      // store catches that case, so the read below cannot block the join.
      if (stop_) ::shutdown(c, SHUT_RDWR);
      std::string req;
      char buf[4096];
      while (req.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, static_cast<std::size_t>(n));
      }
      std::string path;
      // In "GET /in HTTP/1.1" the spaces are at 3 and 7, so the path is the 3 characters from 4. A
      // query string stays part of it and of the lookup.
      if (auto sp = req.find(' '); sp != std::string::npos)
        path = req.substr(sp + 1, req.find(' ', sp + 1) - sp - 1);
      {
        std::lock_guard lock(mu_);
        asked_.push_back(path);
      }
      auto it = routes_.find(path);
      std::string out;
      if (it == routes_.end()) {
        out = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      } else {
        const Answer& a = it->second;
        out = "HTTP/1.1 " + a.status + "\r\nContent-Type: " + a.content_type + "\r\nContent-Length: " +
              std::to_string(a.body.size()) + "\r\n" + a.extra_headers + "Connection: close\r\n\r\n" + a.body;
      }
      ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
      conn_ = -1;
      ::close(c);
    }
  }

  std::map<std::string, Answer> routes_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> conn_{-1};
  std::mutex mu_;
  std::vector<std::string> asked_;
  std::thread thread_;
};

}  // namespace vesk::testing
