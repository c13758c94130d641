/*
 * Answers HTTP requests for one route on a loopback port from a single detached thread. The
 * constructor opens the socket, builds the base URL from the port and a random secret, and hands
 * both socket and secret to serve_loop, which polls the listener and the open connections
 * together. A connection collects its request head in read_head, which gets the whole answer from
 * response_for, and then drains it in write_some. The connections belong to that thread alone and
 * need no lock, but the handler runs there too and holds up the others until it returns.
 */
#include "platform/gtk/media_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace vesk::gtk {

namespace {

constexpr std::size_t kMaxRequest = 16384;

// Each digit uses four bits of a fresh value, so 32 digits hold 128 bits, and none of them needs
// escaping in a URL.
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

// The whole answer to one request head: the background for whoever holds
// the secret, 404 for anything else. HEAD gets the same head, no body.
std::string response_for(const std::string& req, const std::string& secret, const SchemeHandler& serve) {
  SchemeResponse res;  // 404 unless the request is ours and for the background
  std::size_t line_end = req.find("\r\n");
  std::string line = req.substr(0, line_end);
  bool head_only = line.starts_with("HEAD ");
  std::size_t target_at = head_only ? 5 : line.starts_with("GET ") ? 4 : std::string::npos;
  // The 6 is the length of "/" and "/fond" together: with a 32-digit secret, 38 characters are
  // compared. What follows them, such as a query, is left to the handler.
  if (line_end != std::string::npos && target_at != std::string::npos &&
      line.compare(target_at, secret.size() + 6, "/" + secret + "/fond") == 0) {
    std::string target = line.substr(target_at, line.find(' ', target_at) - target_at);  // /<secret>/fond?v=…
    std::string path = target.substr(secret.size() + 1);
    SchemeRequest r{"http://vesk.localhost" + path, path.substr(0, path.find('?')), {}};
    std::size_t pos = line_end + 2;
    while (pos < req.size()) {
      std::size_t end = req.find("\r\n", pos);
      // A line end right at pos is the blank line that closes the head.
      if (end == std::string::npos || end == pos) break;
      std::string h = req.substr(pos, end - pos);
      if (auto colon = h.find(':'); colon != std::string::npos) {
        // "Range: bytes=0-" becomes the pair "Range" and "bytes=0-"; the name keeps the case the
        // client sent.
        std::size_t v = h.find_first_not_of(' ', colon + 1);
        r.headers.emplace_back(h.substr(0, colon), v == std::string::npos ? "" : h.substr(v));
      }
      pos = end + 2;
    }
    res = serve(r);
  }
  std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + reason_of(res.status) + "\r\n";
  bool has_length = false;
  for (const auto& [k, v] : res.headers) {
    out += k + ": " + v + "\r\n";
    if (strcasecmp(k.c_str(), "Content-Length") == 0) has_length = true;
  }
  // A length from the handler wins, as a second one would contradict or repeat it. For HEAD the
  // added length still counts the body that is then left out.
  if (!has_length) out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (!head_only) out += res.body;
  return out;
}

using Clock = std::chrono::steady_clock;

// Whatever a client does, it holds one of a few slots for a bounded time:
// its request head must be whole within a fixed time from the connection,
// however it trickles in, and an answer that stops being read is dropped.
constexpr std::size_t kMaxConnections = 32;
constexpr auto kHeadDeadline = std::chrono::seconds(5);
constexpr auto kWriteIdle = std::chrono::seconds(30);
// After a failed accept the listener can stay readable; without a pause poll would return at once,
// over and over.
constexpr auto kAcceptBackOff = std::chrono::milliseconds(200);

// One client's state: in fills until answering is set, then out is sent from the offset in sent.
// Destroying a Connection doesn't close fd, so it can be moved between vectors, and serve_loop has
// to close it before dropping it.
struct Connection {
  int fd = -1;
  std::string in;
  std::string out;
  std::size_t sent = 0;
  bool answering = false;
  Clock::time_point head_deadline;
  Clock::time_point last_activity;
};

// false when the connection is finished (or failed) and can be closed.
bool read_head(Connection& c, const std::string& secret, const SchemeHandler& serve, Clock::time_point now) {
  char buf[4096];
  while (true) {
    ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      c.in.append(buf, static_cast<std::size_t>(n));
      c.last_activity = now;
      if (c.in.find("\r\n\r\n") != std::string::npos) break;
      // Tested after the append, so in holds at most 16383 + 4096 = 20479 bytes.
      if (c.in.size() >= kMaxRequest) return false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;  // closed or failed before the head was whole
  }
  c.out = response_for(c.in, secret, serve);
  // One connection gets one answer; bytes that came after the head are dropped with it.
  c.in.clear();
  c.answering = true;
  return true;
}

// True means only that the socket takes no more for now. A finished answer and a failure both give
// false, because the caller closes the connection either way. MSG_NOSIGNAL turns a vanished reader
// into an error instead of a SIGPIPE, which by default ends the process.
bool write_some(Connection& c, Clock::time_point now) {
  while (c.sent < c.out.size()) {
    ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      c.sent += static_cast<std::size_t>(n);
      c.last_activity = now;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return false;  // all sent
}

// One thread serves every connection with poll.
void serve_loop(int listen_fd, std::string secret, SchemeHandler serve) {
  std::vector<Connection> conns;
  Clock::time_point accept_again{};
  while (true) {
    Clock::time_point now = Clock::now();
    bool listening = now >= accept_again;
    std::vector<pollfd> fds;
    // poll skips a negative descriptor, so a paused listener still fills slot 0 and conns[i] keeps
    // matching fds[i + 1].
    fds.push_back({listening ? listen_fd : -1, POLLIN, 0});
    Clock::time_point wake = listening ? now + std::chrono::hours(1) : accept_again;
    for (const Connection& c : conns) {
      fds.push_back({c.fd, static_cast<short>(c.answering ? POLLOUT : POLLIN), 0});
      wake = std::min(wake, c.answering ? c.last_activity + kWriteIdle : c.head_deadline);
    }
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
    // The cast to milliseconds cuts off the fraction: a deadline 0.4 ms away would give 0 and make
    // the loop spin until it passes, hence the added one.
    int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(wait + 1, 0, 3600000)));
    if (ready < 0 && errno != EINTR) return;
    now = Clock::now();

    std::vector<Connection> kept;
    for (std::size_t i = 0; i < conns.size(); ++i) {
      Connection& c = conns[i];
      bool alive = true;
      if (ready > 0 && fds[i + 1].revents) {
        if (fds[i + 1].revents & (POLLERR | POLLNVAL)) alive = false;
        else if (!c.answering) alive = read_head(c, secret, serve, now);
        // Not an else: a head completed just above gets its answer started in the same pass,
        // without another poll.
        if (alive && c.answering) alive = write_some(c, now);
      }
      if (alive && !c.answering && now >= c.head_deadline) alive = false;
      if (alive && c.answering && now - c.last_activity >= kWriteIdle) alive = false;
      if (alive) kept.push_back(std::move(c));
      else ::close(c.fd);
    }
    conns = std::move(kept);

    if (!listening || ready <= 0 || !(fds[0].revents & POLLIN)) continue;
    // Accepting comes after the loop over conns, since a new connection has no entry in this
    // pass's fds. One is taken per pass; others wait in the backlog and wake the next poll.
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      // Out of descriptors (or memory): pause the listener, never end it.
      if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN) accept_again = now + kAcceptBackOff;
      continue;
    }
    // When the slots are full, the connection that has been without traffic longest gives way, so
    // a newcomer isn't turned away and the count stays at 32.
    if (conns.size() >= kMaxConnections) {
      auto idlest = std::min_element(conns.begin(), conns.end(), [](const Connection& a, const Connection& b) {
        return a.last_activity < b.last_activity;
      });
      ::close(idlest->fd);
      conns.erase(idlest);
    }
    Connection c;
    c.fd = fd;
    c.head_deadline = now + kHeadDeadline;
    c.last_activity = now;
    conns.push_back(std::move(c));
  }
}

}  // namespace

MediaServer::MediaServer(SchemeHandler serve) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname then writes back into addr.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return;
  }
  std::string secret = random_secret();
  // Built before the secret is moved into the thread. The socket already listens, so a client may
  // connect before the thread first polls.
  base_url_ = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/" + secret;
  // Lives as long as the process, like the web context that owns it.
  std::thread(serve_loop, fd, std::move(secret), std::move(serve)).detach();
}

}  // namespace vesk::gtk
