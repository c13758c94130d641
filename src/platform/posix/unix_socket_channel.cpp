#include "platform/posix/unix_socket_channel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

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

class UnixSocketChannel final : public InstanceChannel {
 public:
  UnixSocketChannel(fs::path dir, const std::string& name)
      : socket_path_(dir / name), lock_path_(dir / (name + ".lock")) {}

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
        ::listen(listen_fd_, 16) != 0) {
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
    int listen_fd = listen_fd_;
    std::thread([listen_fd, deliver = std::move(deliver)] {
      while (true) {
        int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
          if (errno == EINTR || errno == ECONNABORTED) continue;
          return;
        }
        if (!peer_is_same_user(fd)) {
          ::close(fd);
          continue;
        }
        // A client that stalls must not hold the channel for long.
        timeval tv{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string text;
        char buf[65536];
        while (text.size() <= kMaxMessage) {
          ssize_t n = ::recv(fd, buf, sizeof buf, 0);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) break;
          text.append(buf, static_cast<std::size_t>(n));
        }
        ::close(fd);
        if (text.size() > kMaxMessage) continue;
        if (!deliver(std::move(text))) return;
      }
    }).detach();
  }

 private:
  fs::path socket_path_, lock_path_;
  int lock_fd_ = -1, listen_fd_ = -1;
  bool serving_ = false;
};

class LoneChannel final : public InstanceChannel {
 public:
  SendResult send(std::string_view) override { return SendResult::NoServer; }
  void wait_busy(int) override {}
  bool claim() override { return true; }
  void serve(std::function<bool(std::string)>) override {}
};

}  // namespace

std::unique_ptr<InstanceChannel> make_lone_channel() { return std::make_unique<LoneChannel>(); }

std::optional<fs::path> private_runtime_dir(const char* xdg_runtime_dir) {
  if (xdg_runtime_dir && *xdg_runtime_dir && is_private_dir(xdg_runtime_dir))
    return fs::path(xdg_runtime_dir);
  fs::path dir = fs::path("/tmp") / ("vesk-" + std::to_string(::getuid()));
  ::mkdir(dir.c_str(), 0700);
  if (is_private_dir(dir)) return dir;
  return std::nullopt;
}

std::unique_ptr<InstanceChannel> make_unix_socket_channel(const fs::path& dir,
                                                          const std::string& name) {
  return std::make_unique<UnixSocketChannel>(dir, name);
}

}  // namespace vesk
