#include "cleanup/start_wipe.h"

#include <array>

namespace vesk {

namespace fs = std::filesystem;

namespace {

// The engine's disk cache of pages and scripts. The CacheStorage folder
// beside it holds sites' own stored caches: site data, cleared by the pass.
constexpr std::array<std::string_view, 1> kFolders = {"cache/WebKitCache"};

}  // namespace

std::span<const std::string_view> start_wipe_folders() { return kFolders; }

std::size_t wipe_at_start(const fs::path& web_dir) {
  std::size_t removed = 0;
  for (std::string_view f : kFolders) {
    std::error_code ec;
    const fs::path p = web_dir / fs::path(f);
    if (!fs::exists(fs::symlink_status(p, ec))) continue;
    // remove_all does not follow a link: it removes the link alone.
    if (fs::remove_all(p, ec) > 0 && !ec) ++removed;
  }
  return removed;
}

}  // namespace vesk
