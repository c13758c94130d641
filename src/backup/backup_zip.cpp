/*
 * Opens archives and extracts single entries under a size cap. Both extractors share one read loop
 * and differ only in the sink that takes each chunk: a string or a new file. An error from the
 * sink ends the loop and reaches the caller unchanged.
 */
#include "backup/backup_zip.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace vesk {

namespace fs = std::filesystem;

namespace {

struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

constexpr std::size_t kChunk = 1 << 16;

// Reads the entry chunk by chunk, handing each to sink; stops at the cap.
template <class Sink>
Result<void> stream_entry(zip_t* zip, zip_uint64_t index, std::uint64_t max_bytes, Sink&& sink) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip, index, 0, &st) != 0) return fail("entrée illisible");
  // The declared size only allows an early refusal; the running total below enforces the cap on
  // the bytes really read.
  if ((st.valid & ZIP_STAT_SIZE) && st.size > max_bytes) return fail("entrée trop grosse");
  std::unique_ptr<zip_file_t, ZipFileClose> f(zip_fopen_index(zip, index, 0));
  if (!f) return fail("entrée illisible");
  std::string buf(kChunk, '\0');
  std::uint64_t total = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(f.get(), buf.data(), buf.size());
    if (n < 0) return fail("entrée abîmée");
    // Reading goes on until zero because libzip compares the CRC at the end of the data; stopping
    // at the expected size could miss a mismatch.
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    // Tested before the sink runs, so it never receives more than max_bytes in total. With a cap
    // of 100000 and full chunks, the first 65536 bytes pass and the second chunk, total 131072, is
    // refused whole.
    if (total > max_bytes) return fail("entrée trop grosse");
    if (auto r = sink(buf.data(), static_cast<std::size_t>(n)); !r) return r;
  }
  return {};
}

}  // namespace

ZipPtr open_zip_read(const fs::path& archive) {
  int err = 0;
  return ZipPtr(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
}

Result<std::string> read_zip_entry(zip_t* zip, zip_uint64_t index, std::uint64_t max_bytes) {
  std::string out;
  auto r = stream_entry(zip, index, max_bytes, [&](const char* p, std::size_t n) -> Result<void> {
    out.append(p, n);
    return {};
  });
  if (!r) return fail(r.error());
  return out;
}

Result<void> copy_zip_entry(zip_t* zip, zip_uint64_t index, std::uint64_t max_bytes,
                            const fs::path& target) {
  // O_EXCL makes an existing target fail here, before the cleanup below, which therefore only
  // removes a file this call created.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(std::strerror(errno));
  auto r = stream_entry(zip, index, max_bytes, [&](const char* p, std::size_t n) -> Result<void> {
    // write() may accept only part of the chunk, so the pointer and count advance by what was
    // taken.
    while (n > 0) {
      const ssize_t w = ::write(fd, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail(std::strerror(errno));
      }
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return {};
  });
  if (r && ::fsync(fd) != 0) r = fail(std::strerror(errno));
  // close() stands first in the condition so that it runs after a failed copy too; an earlier
  // error is kept over its own.
  if (::close(fd) != 0 && r) r = fail(std::strerror(errno));
  if (!r) {
    std::error_code ec;
    fs::remove(target, ec);
  }
  return r;
}

}  // namespace vesk
