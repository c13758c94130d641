/*
 * Turns archives on disk into list entries by reading the JSON manifest inside each, and decides
 * from that list when an automatic backup is due and which old ones go. The archive's own manifest
 * is the only record: nothing is cached, so each listing opens the archives again. Listing skips
 * whatever has no acceptable manifest. Pruning depends on the newest-first order that listing
 * gives, and insertion keeps that order without a new scan.
 */
#include "backup/backup_list.h"

#include <algorithm>
#include <system_error>

#include "backup/backup_format.h"
#include "backup/backup_names.h"
#include "util/app_version.h"
#include "util/zip_read.h"
#include "vault/binding.h"
#include "vault/vault_file.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

// The raw flag compares names byte for byte, with no encoding conversion. The copy into a string
// supplies the terminating zero that a string_view does not promise.
std::optional<zip_uint64_t> locate(zip_t* zip, std::string_view name) {
  const zip_int64_t index = zip_name_locate(zip, std::string(name).c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return std::nullopt;
  return static_cast<zip_uint64_t>(index);
}

}  // namespace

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
  // An indent of -1 gives one compact line. With replace, invalid UTF-8 in an id or kind becomes
  // U+FFFD instead of making dump throw.
  return m.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Json> manifest_at(zip_t* zip, zip_uint64_t index) {
  auto bytes = read_zip_entry(zip, index, kManifestMaxBytes);
  if (!bytes) return std::nullopt;
  auto j = parse_json(*bytes);
  if (!j || !j->is_object()) return std::nullopt;
  auto app = j->find("app");
  // The type is tested before get, which would throw on a member that is not text.
  if (app == j->end() || !app->is_string() || app->get<std::string>() != "vesk") return std::nullopt;
  return j;
}

std::optional<Json> read_backup_manifest(const fs::path& archive) {
  ZipPtr zip = open_zip_file(archive);
  if (!zip) return std::nullopt;
  auto index = locate(zip.get(), kManifestEntry);
  if (!index) return std::nullopt;
  return manifest_at(zip.get(), *index);
}

std::optional<std::string> archived_vault_seal(zip_t* zip, zip_uint64_t vault_index) {
  // The header is all that is needed: at most its fixed part and the
  // largest sealed secret, and one byte more than the shortest file.
  auto head = read_zip_prefix(zip, vault_index, kV2FixedHeader + kMaxProtectedSize + 16);
  if (!head) return std::nullopt;
  auto header = parse_header(*head);
  if (!header || !header->bound) return std::nullopt;
  return header->protected_secret;
}

// Each member is type-checked on its own, so a missing or odd one leaves its default and the
// archive stays listed. Without a kind it counts as "manuelle", which keeps it out of pruning;
// without a time it has 0 and sorts last.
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

std::optional<BackupInfo> read_backup_info(const fs::path& archive) {
  ZipPtr zip = open_zip_file(archive);
  if (!zip) return std::nullopt;
  auto index = locate(zip.get(), kManifestEntry);
  if (!index) return std::nullopt;
  auto m = manifest_at(zip.get(), *index);
  if (!m) return std::nullopt;
  std::error_code ec;
  const auto size = fs::file_size(archive, ec);
  BackupInfo b = backup_info(archive.filename().string(), ec ? 0 : size, *m);
  // The seal is looked for only when the manifest declares a vault; if the entry is absent,
  // vault_seal stays empty.
  if (b.vault)
    if (auto vault = locate(zip.get(), kVaultEntry)) b.vault_seal = archived_vault_seal(zip.get(), *vault);
  return b;
}

std::vector<BackupInfo> list_backups(const fs::path& root) {
  std::vector<BackupInfo> list;
  std::error_code ec;
  for (fs::directory_iterator it(root / kBackupFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path p = it->path();
    if (p.extension() != kBackupExtension) continue;
    std::error_code fe;
    // An error on one file skips that file; an error in ec ends the walk with what was found so
    // far.
    if (!it->is_regular_file(fe) || it->is_symlink(fe)) continue;
    if (auto b = read_backup_info(p)) list.push_back(std::move(*b));
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const BackupInfo& a, const BackupInfo& b) { return a.created > b.created; });
  return list;
}

void insert_backup(std::vector<BackupInfo>& list, BackupInfo b) {
  // The first strictly older entry marks the place: a 20 put into 30, 20, 20, 10 lands just before
  // the 10.
  auto at = std::find_if(list.begin(), list.end(), [&](const BackupInfo& x) { return x.created < b.created; });
  list.insert(at, std::move(b));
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

std::vector<std::string> prune_auto_backups(const fs::path& root) {
  std::vector<std::string> pruned;
  std::size_t seen = 0;
  for (const BackupInfo& b : list_backups(root)) {
    if (b.kind != "auto") continue;
    // Only automatic backups advance the count, so with nine of them the eighth and ninth go,
    // however many others lie between.
    if (++seen <= kAutoBackupsKept) continue;
    std::error_code ec;
    if (fs::remove(root / kBackupFolder / b.name, ec)) pruned.push_back(b.name);
  }
  return pruned;
}

}  // namespace vesk
