/*
 * Opens ZIP archives from a path or from memory and reads single entries under a byte limit.
 * Whole-entry reads go through one loop, stream_zip_entry, which hands chunks to a sink: one sink
 * appends to a string, another writes to a file descriptor. Prefix reads have their own loop,
 * since stopping early is no error there. Failures come back as message texts.
 */
#include "util/zip_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "util/files.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

constexpr std::size_t kChunk = 1 << 16;

}  // namespace

ZipPtr open_zip_file(const fs::path& archive) {
  int err = 0;
  return ZipPtr(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
}

Result<ZipPtr> open_zip_bytes(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  // No strict check of the local headers against the central directory:
  // packages written as a stream carry their sizes in a data descriptor.
  ZipPtr zip(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr);
  if (!zip) {
    // A failed open leaves the source with the caller; after a successful one the archive owns it
    // and frees it.
    if (source) zip_source_free(source);
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(why);
  }
  zip_error_fini(&error);
  return zip;
}

Result<void> stream_zip_entry(zip_t* zip, zip_uint64_t index, std::uint64_t max_bytes, const ZipSink& sink) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip, index, 0, &st) != 0) return fail(zip_strerror(zip));
  // The declared size, when known, only allows an early refusal; the running total below enforces
  // the limit on bytes really read.
  if ((st.valid & ZIP_STAT_SIZE) && st.size > max_bytes) return fail(kZipTooLarge);
  std::unique_ptr<zip_file_t, ZipFileClose> f(zip_fopen_index(zip, index, 0));
  if (!f) return fail(zip_strerror(zip));
  std::vector<char> buf(kChunk);
  std::uint64_t total = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(f.get(), buf.data(), buf.size());
    if (n < 0) return fail(zip_file_strerror(f.get()));
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    // Checked before the sink sees the chunk. With a limit of 100000 and full reads, 65536 bytes
    // are delivered, then the total of 131072 is refused.
    if (total > max_bytes) return fail(kZipTooLarge);
    if (auto r = sink(buf.data(), static_cast<std::size_t>(n)); !r) return r;
  }
  return {};
}

Result<std::string> read_zip_entry(zip_t* zip, zip_uint64_t index, std::uint64_t max_bytes) {
  std::string out;
  auto r = stream_zip_entry(zip, index, max_bytes, [&](const char* p, std::size_t n) -> Result<void> {
    out.append(p, n);
    return {};
  });
  if (!r) return fail(r.error());
  return out;
}

Result<std::string> read_zip_prefix(zip_t* zip, zip_uint64_t index, std::size_t max_bytes) {
  std::unique_ptr<zip_file_t, ZipFileClose> f(zip_fopen_index(zip, index, 0));
  if (!f) return fail(zip_strerror(zip));
  // The whole limit is allocated up front, then cut to what was read.
  std::string out(max_bytes, '\0');
  std::size_t got = 0;
  while (got < max_bytes) {
    const zip_int64_t n = zip_fread(f.get(), out.data() + got, max_bytes - got);
    if (n < 0) return fail(zip_file_strerror(f.get()));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

Result<void> copy_zip_entry(zip_t* zip, zip_uint64_t index, std::uint64_t max_bytes, const fs::path& target) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  // Returns before the cleanup below, so a file already at target is not removed.
  if (fd < 0) return fail(std::strerror(errno));
  auto r = stream_zip_entry(zip, index, max_bytes, [&](const char* p, std::size_t n) -> Result<void> {
    if (int e = write_all(fd, p, n)) return fail(std::strerror(e));
    return {};
  });
  if (r && ::fsync(fd) != 0) r = fail(std::strerror(errno));
  // Closes even after a failure, but keeps the first error.
  if (::close(fd) != 0 && r) r = fail(std::strerror(errno));
  if (!r) {
    std::error_code ec;
    fs::remove(target, ec);
  }
  return r;
}

}  // namespace vesk
