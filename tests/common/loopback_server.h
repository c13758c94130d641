#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 with a port chosen by the system, for
// the network clients' tests. Each connection serves one request from the
// route handler and is closed.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace vesk::test {

struct SeenRequest {
  std::string method;
  std::string target;  // path and query, as sent
  std::map<std::string, std::string> headers;  // names lower-cased
};

struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Announce the whole body but send only this many bytes, then...
  std::size_t send_only = std::string::npos;
  // ...either close the connection (false) or hold it open, silent, until
  // the server stops (true).
  bool stall = false;
  // Content-Length as announced: the body's size unless set; no header at
  // all with no_length (the end of the body is the end of the connection).
  std::optional<std::uint64_t> announce;
  bool no_length = false;
  // Sent after `body`: this many filler bytes, made on the fly (large
  // bodies without holding them in memory).
  std::uint64_t filler = 0;

  static Reply text(std::string body, int status = 200) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
  }
  static Reply redirect(std::string location, int status = 302) {
    Reply r;
    r.status = status;
    r.headers.emplace_back("Location", std::move(location));
    return r;
  }
};

class LoopbackServer {
 public:
  using Handler = std::function<Reply(const SeenRequest&)>;

  explicit LoopbackServer(Handler handler);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  std::vector<SeenRequest> requests() const;

 private:
  void accept_loop();
  void serve(int fd);

  Handler handler_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mu_;
  std::condition_variable stop_cv_;
  std::vector<std::thread> workers_;
  std::vector<SeenRequest> seen_;
};

}  // namespace vesk::test
