#include "downloads/direct_fetch.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "downloads/reasons.h"
#include "util/curl_handles.h"
#include "util/text.h"

namespace vesk {

namespace {

using Clock = std::chrono::steady_clock;

enum class Stop { None, Cancelled, Stalled, WriteFailed, DiskFull };

// curl hands the body over 16 KiB at a time. While full pieces keep coming,
// they are gathered into writes of 256 KiB: the file's pages then go into
// the kernel's cache in large pieces, which takes a gigabyte in well under
// the time of 16 KiB writes (a larger block no longer fits the processor's
// cache and loses again).
constexpr std::size_t kWriteBlock = 256 * 1024;

// One attempt's state, shared with curl's callbacks.
struct Attempt {
  int fd = -1;
  const std::atomic<bool>* cancel = nullptr;
  const DirectProgressFn* progress = nullptr;
  DirectLimits limits;
  CURL* curl = nullptr;
  std::uint64_t offset = 0;    // bytes already in the file before this attempt
  std::uint64_t written = 0;   // bytes received: in the file, or in `block`
  std::vector<char> block = std::vector<char>(kWriteBlock);
  std::size_t in_block = 0;    // bytes received and not yet written
  std::uint64_t total = 0;     // expected size of the whole file, 0 unknown
  bool started = false;        // the body of a success answer began
  bool ranges = false;         // the server said it takes byte ranges
  Stop stop = Stop::None;
  curl_off_t last_count = -1;
  Clock::time_point last_move = Clock::now();
  // The first bytes are reported at once: the list leaves "démarrage…".
  Clock::time_point last_report{};
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* a = static_cast<Attempt*>(user);
  std::string_view line(data, size * count);
  if (starts_with_ascii_ci(line, "HTTP/")) a->ranges = false;  // a new answer (after a redirect)
  if (starts_with_ascii_ci(line, "accept-ranges:") &&
      ascii_lower(trim_ascii(line.substr(14))).find("bytes") != std::string::npos)
    a->ranges = true;
  return size * count;
}

// The first bytes of the body: what the answer says about the file.
bool begin_body(Attempt& a) {
  a.started = true;
  long status = 0;
  curl().easy_getinfo(a.curl, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t length = -1;
  curl().easy_getinfo(a.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (a.offset > 0 && status != 206) {
    // The range was not honoured: the whole file comes again.
    if (::ftruncate(a.fd, 0) != 0 || ::lseek(a.fd, 0, SEEK_SET) != 0) {
      a.stop = Stop::WriteFailed;
      return false;
    }
    a.offset = a.written = 0;
  }
  a.total = length > 0 ? a.offset + static_cast<std::uint64_t>(length) : 0;
  // A size the disk cannot hold fails now rather than after filling it.
  struct statvfs vfs;
  if (a.total > a.written && ::fstatvfs(a.fd, &vfs) == 0 &&
      static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize < a.total - a.written) {
    a.stop = Stop::DiskFull;
    return false;
  }
  return true;
}

bool write_all(Attempt& a, const char* data, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(a.fd, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      a.stop = errno == ENOSPC ? Stop::DiskFull : Stop::WriteFailed;
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// Writes out what the block holds.
bool flush_block(Attempt& a) {
  std::size_t n = a.in_block;
  a.in_block = 0;
  return write_all(a, a.block.data(), n);
}

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* a = static_cast<Attempt*>(user);
  std::size_t n = size * count;
  if (a->cancel->load()) {
    a->stop = Stop::Cancelled;
    return 0;
  }
  if (!a->started && !begin_body(*a)) return 0;
  if (a->in_block + n > a->block.size() && !flush_block(*a)) return 0;
  if (n >= a->block.size()) {
    if (!write_all(*a, data, n)) return 0;
  } else {
    std::memcpy(a->block.data() + a->in_block, data, n);
    a->in_block += n;
    // A short piece: the network had no more for now. What came is written
    // at once, so a slow or stalled transfer's file stays current.
    if (n < CURL_MAX_WRITE_SIZE && !flush_block(*a)) return 0;
  }
  a->written += n;
  auto now = Clock::now();
  if (now - a->last_report > a->limits.progress_every) {
    a->last_report = now;
    if (*a->progress) (*a->progress)(a->written, a->total);
  }
  return n;
}

// Called by curl about once a second and on every move: the cancel flag
// and the stall watch.
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* a = static_cast<Attempt*>(user);
  if (a->cancel->load()) {
    a->stop = Stop::Cancelled;
    return 1;
  }
  auto now = Clock::now();
  if (received != a->last_count) {
    a->last_count = received;
    a->last_move = now;
    return 0;
  }
  // Nothing new came since curl last asked: what is held is written now,
  // so a transfer that pauses keeps its file current.
  if (a->in_block > 0 && !flush_block(*a)) return 1;
  if (now - a->last_move < a->limits.stall_timeout) return 0;
  a->stop = Stop::Stalled;
  return 1;
}


struct Outcome {
  CURLcode code = CURLE_OK;
  long status = 0;
};

Outcome perform(Attempt& a, const std::string& url, bool with_range) {
  const CurlLibrary* lib = curl_library();
  std::unique_ptr<CURL, CurlEasyFree> handle(lib ? lib->easy_init() : nullptr);
  if (!handle) return {CURLE_FAILED_INIT, 0};
  // No credentials leave with the request: a user name or password written
  // into the address is dropped.
  std::unique_ptr<CURLU, CurlUrlFree> parsed(lib->url());
  if (!parsed || lib->url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return {CURLE_URL_MALFORMAT, 0};
  lib->url_set(parsed.get(), CURLUPART_USER, nullptr, 0);
  lib->url_set(parsed.get(), CURLUPART_PASSWORD, nullptr, 0);
  lib->url_set(parsed.get(), CURLUPART_FRAGMENT, nullptr, 0);

  CURL* c = handle.get();
  a.curl = c;
  a.started = false;
  a.last_count = -1;
  a.last_move = Clock::now();
  lib->easy_setopt(c, CURLOPT_CURLU, parsed.get());
  lib->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  lib->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  lib->easy_setopt(c, CURLOPT_MAXREDIRS, a.limits.max_redirects);
  lib->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  lib->easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  lib->easy_setopt(c, CURLOPT_USERAGENT, kDirectUserAgent);
  lib->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(a.limits.connect_timeout.count()));
  lib->easy_setopt(c, CURLOPT_BUFFERSIZE, 262144L);
  lib->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  lib->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);
  lib->easy_setopt(c, CURLOPT_XFERINFODATA, &a);
  lib->easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
  lib->easy_setopt(c, CURLOPT_HEADERDATA, &a);
  lib->easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_data);
  lib->easy_setopt(c, CURLOPT_WRITEDATA, &a);
  std::string range = std::to_string(a.offset) + "-";
  if (with_range) lib->easy_setopt(c, CURLOPT_RANGE, range.c_str());
  Outcome out;
  out.code = lib->easy_perform(c);
  // What came in is in the file before the outcome is read: a resume asks
  // from the file's end.
  if (!flush_block(a) && out.code == CURLE_OK) out.code = CURLE_WRITE_ERROR;
  lib->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  a.curl = nullptr;
  return out;
}

// Moves the whole file onto its target. Without the person's leave the
// target may only be missing or vesk's own empty reservation.
bool finalise(const DirectJob& job) {
  if (!job.replace_target) {
    struct stat st;
    if (::lstat(job.target.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_size != 0)) return false;
  }
  return ::rename(job.part.c_str(), job.target.c_str()) == 0;
}

}  // namespace

Result<std::uint64_t> direct_download(const DirectJob& job, const DirectLimits& limits,
                                      const std::atomic<bool>& cancel, const DirectProgressFn& progress) {
  auto failed = [&](std::string_view text, int fd) -> Result<std::uint64_t> {
    if (fd >= 0) ::close(fd);
    ::unlink(job.part.c_str());
    return fail(std::string(text));
  };
  if (cancel.load()) return failed(kDirectCancelled, -1);
  // The ".part" was reserved for this download: opened without following a
  // link that could have been put in its place.
  int fd = ::open(job.part.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return fail(std::string(kReasonAccessDenied));

  Attempt a;
  a.fd = fd;
  a.cancel = &cancel;
  a.progress = &progress;
  a.limits = limits;
  int resumes_left = limits.resumes;
  bool range_refused = false;
  while (true) {
    bool with_range = a.offset > 0;
    std::uint64_t before = a.written;
    Outcome out = perform(a, job.url, with_range);
    if (a.stop == Stop::Cancelled) return failed(kDirectCancelled, fd);
    if (a.stop == Stop::WriteFailed) return failed(kDirectWriteFailed, fd);
    if (a.stop == Stop::DiskFull) return failed(kReasonDiskFull, fd);
    if (out.code == CURLE_OK) {
      if (a.total != 0 && a.written < a.total) return failed(kReasonConnectionLost, fd);
      break;
    }
    if (out.code == CURLE_HTTP_RETURNED_ERROR) {
      // A resume the server cannot serve (416) starts again from nothing,
      // once.
      if (with_range && out.status == 416 && !range_refused) {
        range_refused = true;
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return failed(kDirectWriteFailed, fd);
        a.offset = a.written = 0;
        continue;
      }
      return failed(http_status_text(out.status), fd);
    }
    bool body_began = a.started || with_range;
    if (!body_began) return failed(kDirectNoConnection, fd);
    // Cut in the body: taken up where it stopped when the server takes
    // ranges and the last attempt brought something.
    if (a.ranges && resumes_left > 0 && a.written > before && !range_refused) {
      --resumes_left;
      a.offset = a.written;
      continue;
    }
    return failed(kReasonConnectionLost, fd);
  }
  if (progress) progress(a.written, a.total);
  if (::close(fd) != 0) {
    ::unlink(job.part.c_str());
    return fail(std::string(kDirectWriteFailed));
  }
  if (!finalise(job)) return fail(std::string(kDirectNotFinalised));
  return a.written;
}

}  // namespace vesk
