/*
 * Decides what a restore may write, without writing anything. One pass over the archive's
 * directory checks each name and declared size, and sorts entries into items to restore, vault
 * files held back, names skipped, and names that refuse the whole archive. The manifest is read
 * only after that pass, so its place in the archive doesn't matter, and it settles whether the
 * held-back vault files join the list.
 */
#include "backup/backup_check.h"

#include <optional>
#include <set>

#include "backup/backup_list.h"
#include "backup/backup_names.h"
#include "backup/backup_write.h"
#include "backup/backup_zip.h"
#include "favs/icon_files.h"
#include "settings/look_files.h"
#include "settings/settings_file.h"
#include "util/json.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotBackup = "Ce fichier n'est pas une sauvegarde de vesk.";
constexpr const char* kTooLarge = "Sauvegarde abîmée ou trop grosse : rien n'a été changé.";

constexpr std::uint64_t kSideFileMax = std::uint64_t(16) << 20;
constexpr std::uint64_t kVaultMax = std::uint64_t(256) << 20;

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so two bytes. A stray continuation
    // byte such as 0x80 matches no case and gives 0, which is refused.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

// A name that leaves its folder or names one: a path part.
bool has_path(std::string_view name) {
  return name.empty() || name.find('/') != std::string_view::npos ||
         name.find('\\') != std::string_view::npos || name == "." || name == ".." ||
         name.find('\0') != std::string_view::npos;
}

bool is_ext_id(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (c < 'a' || c > 'p') return false;
  return true;
}

}  // namespace

// Ids of another form are dropped one by one; the rest keep their order.
std::vector<std::string> restorable_ext_ids(const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  for (const std::string& id : ids)
    if (is_ext_id(id)) out.push_back(id);
  return out;
}

Result<CheckedBackup> check_backup(const fs::path& archive, bool with_vault) {
  ZipPtr zip = open_zip_read(archive);
  if (!zip) return fail(kNotBackup);
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  if (count <= 0 || static_cast<std::uint64_t>(count) > kBackupMaxEntries) return fail(kNotBackup);

  CheckedBackup out;
  std::set<std::string> seen;
  std::uint64_t total = 0;
  std::optional<zip_uint64_t> manifest_at;
  std::vector<RestoreItem> vault_items;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    // st.valid tells which fields libzip filled in; name and size are both used below, so an entry
    // lacking either refuses the archive.
    if (zip_stat_index(zip.get(), i, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE))
      return fail(kNotBackup);
    const std::string name = st.name;
    // insert() reports false for a name already seen, so no two entries can compete for one
    // target.
    if (!valid_utf8(name) || !seen.insert(name).second) return fail(kNotBackup);
    // Counts the declared size of every entry, even those skipped further down.
    total += st.size;
    if (total > kBackupMaxTotal) return fail(kTooLarge);

    RestoreItem item{i, name, "", 0};
    if (name == kManifestEntry) {
      manifest_at = i;
      continue;
    } else if (name == "reglages.json" || name == "favoris.json" || name == "gaming.json") {
      item.target = name;
      item.max_bytes = kSideFileMax;
    } else if (name == "coffre.vesk" || name == "coffre.idx") {
      item.target = name;
      item.max_bytes = kVaultMax;
      // Repeated here because the `continue` below bypasses the common size check. An oversized
      // vault file refuses the archive even when the vault wasn't asked for.
      if (st.size > item.max_bytes) return fail(kTooLarge);
      vault_items.push_back(item);
      continue;
    } else if (name.starts_with("icones/") || name.starts_with("fichiers/")) {
      const bool icon = name.starts_with("icones/");
      const std::string leaf = name.substr(name.find('/') + 1);
      // The leaf is all that follows the first slash: "icones/a/b" leaves "a/b" and is refused, as
      // is a bare "icones/" entry, whose leaf is empty.
      if (has_path(leaf)) return fail(kNotBackup);
      // Only names of the program's own form come back: an icon name, a
      // background or logo name; others (a space, another file of the
      // data folder) are left out.
      const bool ours = is_backup_safe_name(leaf) &&
                        (icon ? is_icon_name(leaf)
                              : is_look_file_name(leaf, LookKind::Background) ||
                                    is_look_file_name(leaf, LookKind::Logo));
      if (!ours) continue;
      // Icons keep their folder, while "fichiers/x" lands as "x" directly in the data folder.
      item.target = icon ? "icones/" + leaf : leaf;
      item.max_bytes = icon ? kBackupIconMax : kBackupLookFileMax;
      out.has_icons |= icon;
    } else {
      if (has_path(name)) return fail(kNotBackup);
      continue;  // a plain name this version does not know: never written
    }
    if (st.size > item.max_bytes) return fail(kTooLarge);
    out.items.push_back(std::move(item));
  }
  if (!manifest_at) return fail(kNotBackup);
  auto bytes = read_zip_entry(zip.get(), *manifest_at, kManifestMaxBytes);
  if (!bytes) return fail(kNotBackup);
  auto m = parse_json(*bytes);
  if (!m || !m->is_object()) return fail(kNotBackup);
  auto app = m->find("app");
  if (app == m->end() || !app->is_string() || app->get<std::string>() != "vesk") return fail(kNotBackup);
  auto vault = m->find("vault");
  out.vault = vault != m->end() && vault->is_boolean() && vault->get<bool>();
  if (auto exts = m->find("exts"); exts != m->end() && exts->is_array())
    for (const Json& e : *exts)
      if (e.is_string()) out.exts.push_back(e.get<std::string>());
  // Needs both the person's wish and the manifest's word. Vault files therefore come after all
  // other items, wherever they stood in the archive.
  if (with_vault && out.vault)
    for (RestoreItem& v : vault_items) out.items.push_back(std::move(v));
  return out;
}

}  // namespace vesk
