#pragma once
// At every start, before the web engine runs: the engine's page cache goes,
// so nothing of earlier browsing is read back from it. The engine keeps no
// history, tab-restore or form files of its own (back and forward lists live
// in memory only); cookies, stored data and the HTTPS-only list (HSTS) are
// cleared site by site by the cleanup pass instead.
#include <filesystem>
#include <span>
#include <string_view>

namespace vesk {

// Under the engine's profile folder (`web` in the data folder).
std::span<const std::string_view> start_wipe_folders();

// Removes each folder with all it holds, errors ignored. A link in place of
// one is removed itself, never followed. Returns how many were removed.
std::size_t wipe_at_start(const std::filesystem::path& web_dir);

}  // namespace vesk
