#include "platform/posix/unix_socket_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace vesk {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxMessage = 1 << 20;  // an address, never more

bool is_private_dir(const fs::path& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool peer_is_same_user(int fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::getuid();
}

bool fill_address(sockaddr_un& addr, const fs::path& path) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string& s = path.native();
  if (s.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

// One hand-over in progress: what the client has sent so far, and the moment
// it must be whole by. A text that is not whole by then is dropped, never
// handed on, so a stalled client can't make the browser open half an address.
struct Client {
  int fd;
  std::string text;
  std::chrono::steady_clock::time_point deadline;
};

constexpr auto kHandOverDeadline = std::chrono::seconds(2);
constexpr std::size_t kMaxClients = 16;
constexpr auto kAcceptBackOff = std::chrono::milliseconds(200);

// Reads what the client has ready. True while the client is still sending;
// false once its text is whole (shutdown seen), too long or failed.
enum class ReadState { More, Whole, Dropped };
ReadState read_some(Client& c) {
  char buf[65536];
  while (true) {
    ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      c.text.append(buf, static_cast<std::size_t>(n));
      if (c.text.size() > kMaxMessage) return ReadState::Dropped;
      continue;
    }
    if (n == 0) return ReadState::Whole;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadState::More;
    return ReadState::Dropped;
  }
}

// Serves every client from one thread, each against its own absolute
// deadline: a client trickling bytes never delays another's hand-over, and a
// failing accept (no file descriptors left) only pauses the listener.
void serve_loop(int listen_fd, std::function<bool(std::string)> deliver) {
  using Clock = std::chrono::steady_clock;
  std::vector<Client> clients;
  Clock::time_point accept_again{};
  while (true) {
    Clock::time_point now = Clock::now();
    std::vector<pollfd> fds;
    bool listening = now >= accept_again;
    fds.push_back({listening ? listen_fd : -1, POLLIN, 0});
    Clock::time_point wake = listening ? now + std::chrono::hours(1) : accept_again;
    for (const Client& c : clients) {
      fds.push_back({c.fd, POLLIN, 0});
      wake = std::min(wake, c.deadline);
    }
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
    int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(wait + 1, 0, 3600000)));
    if (ready < 0 && errno != EINTR) return;
    now = Clock::now();

    // Clients first, in the order they came, so a whole text is never lost
    // to a newcomer taking its place.
    std::vector<Client> still;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      Client& c = clients[i];
      ReadState r = ready > 0 && (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) ? read_some(c)
                                                                                     : ReadState::More;
      if (r == ReadState::More && now >= c.deadline) r = ReadState::Dropped;
      if (r == ReadState::More) {
        still.push_back(std::move(c));
        continue;
      }
      ::close(c.fd);
      if (r == ReadState::Whole && !deliver(std::move(c.text))) {
        for (std::size_t j = i + 1; j < clients.size(); ++j) ::close(clients[j].fd);
        for (Client& k : still) ::close(k.fd);
        return;
      }
    }
    clients = std::move(still);

    if (!listening || ready <= 0 || !(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN) accept_again = now + kAcceptBackOff;
      continue;
    }
    if (!peer_is_same_user(fd)) {
      ::close(fd);
      continue;
    }
    // At the cap the client that has waited longest gives way: it had its
    // chance, and the newcomer is likely a person starting vesk right now.
    if (clients.size() >= kMaxClients) {
      ::close(clients.front().fd);
      clients.erase(clients.begin());
    }
    clients.push_back({fd, {}, now + kHandOverDeadline});
  }
}

// The data folder's own lock, taken by the browser that runs on it and held
// until that process ends (the descriptor is never closed): whatever the
// channel, two browsers never write one folder.
bool lock_data_folder(const fs::path& data_dir) {
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  int fd = ::open((data_dir / "vesk.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  return true;
}

class UnixSocketChannel final : public InstanceChannel {
 public:
  UnixSocketChannel(fs::path dir, const std::string& name, fs::path data_dir)
      : socket_path_(dir / name), lock_path_(dir / (name + ".lock")), data_dir_(std::move(data_dir)) {}

  ~UnixSocketChannel() override {
    // The serving thread, when running, owns the listening socket and the
    // lock until the process ends, as the browser wants.
    if (!serving_) {
      if (listen_fd_ >= 0) ::close(listen_fd_);
      if (lock_fd_ >= 0) ::close(lock_fd_);
    }
  }

  SendResult send(std::string_view bytes) override {
    sockaddr_un addr;
    if (!fill_address(addr, socket_path_)) return SendResult::NoServer;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return SendResult::NoServer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      int e = errno;
      ::close(fd);
      return e == EAGAIN ? SendResult::Busy : SendResult::NoServer;
    }
    // A socket planted by another user is not our browser.
    if (!peer_is_same_user(fd)) {
      ::close(fd);
      return SendResult::NoServer;
    }
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return SendResult::NoServer;
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    return SendResult::Sent;
  }

  void wait_busy(int timeout_ms) override {
    // A full backlog drains as fast as the server accepts; a short pause is
    // enough before the next attempt.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout_ms, 250)));
  }

  bool claim() override {
    if (listen_fd_ >= 0) return true;
    if (!data_locked_ && !(data_locked_ = lock_data_folder(data_dir_))) return false;
    lock_fd_ = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd_ < 0) return false;
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      ::close(lock_fd_);
      lock_fd_ = -1;
      return false;
    }
    // We hold the lock: any socket file left is a crashed instance's.
    ::unlink(socket_path_.c_str());
    sockaddr_un addr;
    if (!fill_address(addr, socket_path_)) return false;
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return false;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, SOMAXCONN) != 0) {
      ::close(listen_fd_);
      listen_fd_ = -1;
      return false;
    }
    ::chmod(socket_path_.c_str(), 0600);
    return true;
  }

  void serve(std::function<bool(std::string)> deliver) override {
    if (listen_fd_ < 0 && !claim()) return;
    serving_ = true;
    std::thread(serve_loop, listen_fd_, std::move(deliver)).detach();
  }

 private:
  fs::path socket_path_, lock_path_, data_dir_;
  bool data_locked_ = false;
  int lock_fd_ = -1, listen_fd_ = -1;
  bool serving_ = false;
};

class LoneChannel final : public InstanceChannel {
 public:
  explicit LoneChannel(fs::path data_dir) : data_dir_(std::move(data_dir)) {}
  SendResult send(std::string_view) override { return SendResult::NoServer; }
  void wait_busy(int) override {}
  bool claim() override { return locked_ || (locked_ = lock_data_folder(data_dir_)); }
  void serve(std::function<bool(std::string)>) override {}

 private:
  fs::path data_dir_;
  bool locked_ = false;
};

}  // namespace

std::unique_ptr<InstanceChannel> make_lone_channel(const fs::path& data_dir) {
  return std::make_unique<LoneChannel>(data_dir);
}

std::optional<fs::path> private_runtime_dir(const char* xdg_runtime_dir) {
  if (xdg_runtime_dir && *xdg_runtime_dir && is_private_dir(xdg_runtime_dir))
    return fs::path(xdg_runtime_dir);
  fs::path dir = fs::path("/tmp") / ("vesk-" + std::to_string(::getuid()));
  ::mkdir(dir.c_str(), 0700);
  if (is_private_dir(dir)) return dir;
  return std::nullopt;
}

std::unique_ptr<InstanceChannel> make_unix_socket_channel(const fs::path& dir, const std::string& name,
                                                          const fs::path& data_dir) {
  // An address too long for a socket (a deep data folder) leaves only the
  // folder's lock.
  sockaddr_un probe;
  if (!fill_address(probe, dir / name)) return make_lone_channel(data_dir);
  return std::make_unique<UnixSocketChannel>(dir, name, data_dir);
}

}  // namespace vesk
