/*
 * Carries out the setup steps on the real file system with POSIX calls and std::filesystem, behind
 * the SetupFiles interface. Failures come back as the system's error text, except that try_lock
 * gives null and run_tool false. Removing a file or folder that is already gone counts as success,
 * so a removal can be repeated.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "setup/setup_files.h"
#include "util/files.h"

namespace vesk {

namespace fs = std::filesystem;

std::string error_text(int err) { return std::strerror(err); }

namespace {

class FileLock final : public SetupLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {}
  // Closing the descriptor releases the flock; the lock file itself stays on disk.
  ~FileLock() override { ::close(fd_); }

 private:
  int fd_;
};

// Must directly follow the failed call, since another call in between could change errno.
Result<void> errno_fail() { return fail(error_text(errno)); }

class DiskSetupFiles final : public SetupFiles {
 public:
  explicit DiskSetupFiles(ToolRunner runner) : runner_(std::move(runner)) {}

  Result<void> make_folder(const fs::path& dir) override {
    // One level only: a missing parent or an existing folder is an error here.
    if (::mkdir(dir.c_str(), 0755) == 0) return {};
    return errno_fail();
  }

  Result<void> write_file(const fs::path& target, std::string_view bytes, bool executable) override {
    // Our files are never written through a link: one put where a file of
    // ours goes is refused, not followed.
    std::error_code ec;
    if (fs::is_symlink(target, ec)) return fail(error_text(ELOOP));
    return write_file_atomic(target, bytes, executable ? FileAccess::Program : FileAccess::Readable);
  }

  Result<void> copy_file(const fs::path& from, const fs::path& to) override {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno_fail();
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
      ssize_t n = ::read(in, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // close may overwrite errno, so the read's error is saved first.
        int err = errno;
        ::close(in);
        return fail(error_text(err));
      }
      if (n == 0) break;
      bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(in);
    // The target is touched only once the source has been read in full, so a failed read leaves it
    // as it was.
    return write_file(to, bytes, true);
  }

  Result<void> make_link(const fs::path& link, const fs::path& target) override {
    if (::symlink(target.c_str(), link.c_str()) == 0) return {};
    return errno_fail();
  }

  Result<void> remove_file(const fs::path& path) override {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
    return errno_fail();
  }

  Result<void> remove_empty_folder(const fs::path& dir) override {
    // rmdir refuses a folder that still holds something, which is what protects its contents.
    if (::rmdir(dir.c_str()) == 0 || errno == ENOENT) return {};
    return errno_fail();
  }

  Result<void> remove_tree(const fs::path& dir) override {
    std::error_code ec;
    // remove_all removes links themselves and never descends through them.
    fs::remove_all(dir, ec);
    if (ec) return fail(ec.message());
    return {};
  }

  std::unique_ptr<SetupLock> try_lock(const fs::path& path) override {
    // O_CLOEXEC keeps a started program from inheriting the descriptor and holding the lock after
    // this job ends; O_NOFOLLOW makes the open fail when the lock's name is a link.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<FileLock>(fd);
  }

  bool run_tool(const std::string& name, const std::vector<std::string>& args) override {
    // An empty runner counts as a tool that failed.
    return runner_ && runner_(name, args);
  }

  void pause(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d); }

 private:
  ToolRunner runner_;
};

}  // namespace

std::unique_ptr<SetupFiles> disk_setup_files(ToolRunner runner) {
  return std::make_unique<DiskSetupFiles>(std::move(runner));
}

}  // namespace vesk
