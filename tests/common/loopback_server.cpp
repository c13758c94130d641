/*
 * Runs a small HTTP server for tests on its own threads. One thread accepts connections and starts
 * a worker for each; the worker reads the request head, records it, asks the handler for a Reply
 * and sends it, cut short, padded or held open as the Reply says. Handlers run on the workers
 * without the lock, so several can run at once.
 */
#include "common/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace vesk::test {

namespace {

const char* reason_of(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 416: return "Range Not Satisfiable";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

bool send_all_ok(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return; a SIGPIPE would by default end the
    // whole test process.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void send_all(int fd, std::string_view data) { send_all_ok(fd, data); }

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one, which getsockname reads back below.
  addr.sin_port = 0;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 16) != 0)
    throw std::runtime_error("loopback server: cannot listen");
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
  {
    // Set under the lock so that a stalled worker cannot miss the wake-up between its check and
    // its sleep.
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  stop_cv_.notify_all();
  // Joined before the workers: once it has ended, workers_ no longer grows.
  acceptor_.join();
  ::close(listen_fd_);
  for (auto& t : workers_) t.join();
}

std::vector<SeenRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mu_);
  return seen_;
}

void LoopbackServer::accept_loop() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The 50 ms limit brings the loop back to look at stopping_ even when no client comes.
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mu_);
    workers_.emplace_back([this, fd] {
      serve(fd);
      ::close(fd);
    });
  }
}

void LoopbackServer::serve(int fd) {
  std::string in;
  char buf[4096];
  // Reads up to the blank line that ends the headers; a request body is neither awaited nor
  // recorded. A client silent for 2 s gets no reply.
  while (in.find("\r\n\r\n") == std::string::npos && in.size() < 65536) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) return;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    in.append(buf, static_cast<std::size_t>(n));
  }
  SeenRequest req;
  std::size_t line_end = in.find("\r\n");
  std::string first = in.substr(0, line_end);
  std::size_t sp1 = first.find(' ');
  std::size_t sp2 = first.find(' ', sp1 + 1);
  req.method = first.substr(0, sp1);
  // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
  // position 4.
  req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  std::size_t at = line_end + 2;
  while (true) {
    std::size_t end = in.find("\r\n", at);
    if (end == std::string::npos || end == at) break;
    std::string line = in.substr(at, end - at);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::size_t v = line.find_first_not_of(' ', colon + 1);
      req.headers[lower(line.substr(0, colon))] = v == std::string::npos ? "" : line.substr(v);
    }
    at = end + 2;
  }
  {
    // Recorded before the reply goes out, so a client that has its answer finds the request in
    // requests().
    std::lock_guard lock(mu_);
    seen_.push_back(req);
  }
  Reply reply = handler_(req);
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_of(reply.status) + "\r\n";
  for (const auto& [k, v] : reply.headers) head += k + ": " + v + "\r\n";
  std::uint64_t size = reply.body.size() + reply.filler;
  if (!reply.no_length) head += "Content-Length: " + std::to_string(reply.announce.value_or(size)) + "\r\n";
  head += "Connection: close\r\n\r\n";
  send_all(fd, head);
  // With a body of 10 bytes, send_only 3 and nothing else set, the head promises 10 bytes and 3
  // are sent.
  send_all(fd, std::string_view(reply.body).substr(0, reply.send_only));
  if (reply.filler > 0) {
    std::string block(std::size_t(1) << 20, 'x');
    // A filler of 2.5 MiB goes out as 1, 1 and 0.5 MiB from the same block.
    for (std::uint64_t left = reply.filler; left > 0;) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
      if (!send_all_ok(fd, std::string_view(block).substr(0, n))) break;
      left -= n;
    }
  }
  if (reply.stall) {
    std::unique_lock lock(mu_);
    stop_cv_.wait(lock, [this] { return stopping_.load(); });
  }
}

}  // namespace vesk::test
