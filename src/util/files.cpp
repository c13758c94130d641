#include "util/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

namespace vesk {

namespace {

// Saves of one file never overlap: they share its one temporary name.
class TargetLocks {
 public:
  void lock(const fs::path& p) {
    std::unique_lock l(mu_);
    cv_.wait(l, [&] { return !busy_.contains(p); });
    busy_.insert(p);
  }
  void unlock(const fs::path& p) {
    {
      std::lock_guard l(mu_);
      busy_.erase(p);
    }
    // All waiters share one condition variable whatever their path, so waking just one could wake
    // a thread whose path is still busy.
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::set<fs::path> busy_;
};

TargetLocks& target_locks() {
  static TargetLocks locks;
  return locks;
}

// A target that is a symbolic link (a settings file kept with the person's
// dotfiles) is saved through to the file it names, so the link stays.
fs::path written_path(const fs::path& target) {
  std::error_code ec;
  if (!fs::is_symlink(target, ec)) return target;
  // One link level is followed; a relative link counts from the link's own folder.
  fs::path to = fs::read_symlink(target, ec);
  if (ec) return target;
  return to.is_absolute() ? to : target.parent_path() / to;
}

bool is_own_temp_name(const std::string& name) {
  if (name.ends_with(kTempSuffix)) return true;
  // Earlier builds named their temporary files "<name>.tmp-<digits>".
  auto at = name.rfind(".tmp-");
  if (at == std::string::npos || at + 5 == name.size()) return false;
  return name.find_first_not_of("0123456789", at + 5) == std::string::npos;
}

}  // namespace

fs::path temp_path_for(const fs::path& target) {
  fs::path tmp = target;
  tmp += kTempSuffix;
  return tmp;
}

int write_all(int fd, const char* p, std::size_t left) {
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

namespace {

// One save of a target through its temporary name: `fill` writes the bytes
// to the open descriptor (0 or an errno); then flush, close and rename (or,
// with replace false, a move that never takes a name already there).
template <class Fill>
Result<void> save_through_temp(const fs::path& asked, bool replace, FileAccess access, Fill&& fill) {
  const fs::path target = written_path(asked);
  const fs::path tmp = temp_path_for(target);
  target_locks().lock(target);
  struct Unlock {
    const fs::path& p;
    ~Unlock() { target_locks().unlock(p); }
  } unlock{target};

  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(std::strerror(errno));
  auto give_up = [&](int e) -> Result<void> {
    ::unlink(tmp.c_str());
    return fail(std::strerror(e));
  };
  if (int e = fill(fd)) {
    ::close(fd);
    return give_up(e);
  }
  // The mode is set whole: the umask may not take a program's right to run.
  const mode_t mode = access == FileAccess::Program ? 0755 : access == FileAccess::Readable ? 0644 : 0600;
  if (::fchmod(fd, mode) != 0) {
    int e = errno;
    ::close(fd);
    return give_up(e);
  }
  // The descriptor is closed whether or not the flush worked.
  int synced = ::fsync(fd) == 0 ? 0 : errno;
  int closed = ::close(fd) == 0 ? 0 : errno;
  if (synced || closed) return give_up(synced ? synced : closed);
  if (replace) {
    if (::rename(tmp.c_str(), target.c_str()) != 0) return give_up(errno);
  } else if (int err = 0; !move_no_replace(tmp, target, err)) {
    return give_up(err);
  }
  return {};
}

}  // namespace

Result<void> write_file_atomic(const fs::path& target, std::string_view bytes, FileAccess access) {
  return save_through_temp(target, true, access, [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); });
}

Result<void> copy_file_atomic(const fs::path& from, const fs::path& to, bool replace) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(std::strerror(errno));
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } close_in{in};
  return save_through_temp(to, replace, FileAccess::Owner, [&](int fd) {
    std::vector<char> buf(std::size_t(1) << 16);
    for (;;) {
      ssize_t n = ::read(in, buf.data(), buf.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (n == 0) return 0;
      if (int e = write_all(fd, buf.data(), static_cast<std::size_t>(n))) return e;
    }
  });
}

bool move_no_replace(const fs::path& from, const fs::path& to, int& err) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    err = errno;
    return false;
  }
#endif
  // Filesystems without the flag: a hard link refuses an existing name too.
  if (::link(from.c_str(), to.c_str()) != 0) {
    err = errno;
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

std::size_t remove_temp_leftovers(const fs::path& dir) {
  std::error_code ec;
  // Paths are collected first because deleting during the walk leaves it unspecified what the
  // iterator still visits.
  std::vector<fs::path> doomed;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    if (it->symlink_status(sec).type() == fs::file_type::regular &&
        is_own_temp_name(it->path().filename().string()))
      doomed.push_back(it->path());
  }
  std::size_t removed = 0;
  for (const auto& p : doomed) removed += fs::remove(p, ec) ? 1 : 0;
  return removed;
}

std::optional<std::string> read_file(const fs::path& path, std::size_t max_bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string out;
  char buf[65536];
  while (in) {
    in.read(buf, sizeof buf);
    out.append(buf, static_cast<std::size_t>(in.gcount()));
    // Checked after each block, so at most 64 KiB beyond max_bytes is held; a file of exactly
    // max_bytes passes.
    if (out.size() > max_bytes) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return out;
}

}  // namespace vesk
