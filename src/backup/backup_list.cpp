#include "backup/backup_list.h"

#include <algorithm>
#include <system_error>

#include "backup/backup_names.h"
#include "backup/backup_zip.h"
#include "util/app_version.h"

namespace vesk {

namespace fs = std::filesystem;

std::string manifest_text(std::uint64_t created, const std::vector<std::string>& exts,
                          std::string_view kind, bool vault) {
  // Json keeps its members sorted by byte order.
  Json m = Json::object();
  m["app"] = "vesk";
  m["created"] = created;
  m["exts"] = exts;
  m["format"] = 1;
  m["kind"] = std::string(kind);
  m["vault"] = vault;
  m["version"] = std::string(kAppVersion);
  return m.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Json> read_backup_manifest(const fs::path& archive) {
  ZipPtr zip = open_zip_read(archive);
  if (!zip) return std::nullopt;
  const std::string name(kManifestEntry);
  const zip_int64_t index = zip_name_locate(zip.get(), name.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return std::nullopt;
  auto bytes = read_zip_entry(zip.get(), static_cast<zip_uint64_t>(index), kManifestMaxBytes);
  if (!bytes) return std::nullopt;
  auto j = parse_json(*bytes);
  if (!j || !j->is_object()) return std::nullopt;
  auto app = j->find("app");
  if (app == j->end() || !app->is_string() || app->get<std::string>() != "vesk") return std::nullopt;
  return j;
}

BackupInfo backup_info(std::string name, std::uint64_t size, const Json& m) {
  BackupInfo b;
  b.name = std::move(name);
  b.size = size;
  auto kind = m.find("kind");
  b.kind = kind != m.end() && kind->is_string() ? kind->get<std::string>() : "manuelle";
  auto created = m.find("created");
  if (created != m.end() && created->is_number_unsigned()) b.created = created->get<std::uint64_t>();
  auto vault = m.find("vault");
  b.vault = vault != m.end() && vault->is_boolean() && vault->get<bool>();
  auto exts = m.find("exts");
  if (exts != m.end() && exts->is_array()) b.exts = exts->size();
  auto version = m.find("version");
  if (version != m.end() && version->is_string()) b.version = version->get<std::string>();
  return b;
}

std::vector<BackupInfo> list_backups(const fs::path& root) {
  std::vector<BackupInfo> list;
  std::error_code ec;
  for (fs::directory_iterator it(root / kBackupFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path p = it->path();
    if (p.extension() != kBackupExtension) continue;
    std::error_code fe;
    if (!it->is_regular_file(fe) || it->is_symlink(fe)) continue;
    auto m = read_backup_manifest(p);
    if (!m) continue;
    const auto size = it->file_size(fe);
    list.push_back(backup_info(p.filename().string(), fe ? 0 : size, *m));
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const BackupInfo& a, const BackupInfo& b) { return a.created > b.created; });
  return list;
}

bool auto_backup_due(const std::vector<BackupInfo>& list, std::uint64_t now) {
  std::optional<std::uint64_t> last;
  for (const BackupInfo& b : list)
    if (b.kind == "auto") last = std::max(last.value_or(0), b.created);
  if (!last) return true;
  // A clock set back in time makes the newest one look in the future: it
  // counts as recent, not as due.
  return now > *last && now - *last > kAutoBackupEvery;
}

void prune_auto_backups(const fs::path& root) {
  std::size_t seen = 0;
  for (const BackupInfo& b : list_backups(root)) {
    if (b.kind != "auto") continue;
    if (++seen <= kAutoBackupsKept) continue;
    std::error_code ec;
    fs::remove(root / kBackupFolder / b.name, ec);
  }
}

}  // namespace vesk
