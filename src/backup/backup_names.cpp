/*
 * Builds archive names from a kind and a UTC time, steps past names already taken, and turns a
 * name handed back into a path only once it passes the checks.
 */
#include "backup/backup_names.h"

#include <ctime>
#include <system_error>

#include "util/file_names.h"

namespace vesk {

namespace fs = std::filesystem;

std::string backup_stamp(std::uint64_t unix_seconds) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

std::string free_archive_name(const fs::path& dir, std::string_view prefix, std::string_view stamp) {
  const std::string base = std::string(prefix) + std::string(stamp);
  std::string name = base + std::string(kBackupExtension);
  std::error_code ec;
  // exists follows links, so a dangling link needs the second test to count as taken. The first
  // clash gives "-2", as the plain name is number one.
  for (unsigned n = 2; fs::exists(dir / name, ec) || fs::is_symlink(dir / name, ec); ++n)
    name = base + "-" + std::to_string(n) + std::string(kBackupExtension);
  return name;
}

std::string archive_name(const fs::path& dir, std::string_view kind, std::uint64_t unix_seconds) {
  return free_archive_name(dir, "vesk-" + std::string(kind) + "-", backup_stamp(unix_seconds));
}

std::optional<fs::path> resolve_backup(const fs::path& root, std::string_view name) {
  const fs::path dir = root / kBackupFolder;
  if (!name.ends_with(kBackupExtension) || !is_regular_file_in(dir, name)) return std::nullopt;
  return dir / std::string(name);
}

}  // namespace vesk
