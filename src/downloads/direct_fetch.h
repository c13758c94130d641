#pragma once
// vesk's own downloader: one file fetched over http or https with libcurl,
// written into its reserved ".part" file and moved onto its target once
// whole. Blocking: it runs on a worker and reports through callbacks.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "util/result.h"

namespace vesk {

struct DirectJob {
  std::string url;
  std::filesystem::path target;
  // Reserved beforehand (reserve_part_path): the worker writes only here.
  std::filesystem::path part;
  // The person chose the target in a save dialog and agreed to replace it;
  // otherwise the target may only be vesk's own empty reservation.
  bool replace_target = false;
};

struct DirectLimits {
  std::chrono::milliseconds connect_timeout{15000};
  // Each wait for data, in the answer's head or its body; the transfer as a
  // whole has no limit.
  std::chrono::milliseconds stall_timeout{60000};
  long max_redirects = 10;
  // A body cut short by a server that takes ranges is taken up where it
  // stopped, this many times.
  int resumes = 3;
  std::chrono::milliseconds progress_every{300};
};

inline constexpr const char* kDirectUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/140.0.0.0 Safari/537.36 Edg/140.0.0.0";

// Progress: bytes in the file so far and the expected size (0: unknown).
using DirectProgressFn = std::function<void(std::uint64_t received, std::uint64_t total)>;

// The bytes written, or the French reason of the failure ("annulé" once
// `cancel` is raised). On every failure but the final move the ".part" file
// is removed.
Result<std::uint64_t> direct_download(const DirectJob& job, const DirectLimits& limits,
                                      const std::atomic<bool>& cancel, const DirectProgressFn& progress);

}  // namespace vesk
