#include "backup/backup_check.h"

#include <set>

#include "backup/backup_format.h"
#include "backup/backup_list.h"
#include "backup/backup_texts.h"
#include "extensions/extension_id.h"
#include "favs/icon_files.h"
#include "settings/look_files.h"
#include "util/file_names.h"
#include "util/text.h"
#include "util/zip_read.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

using backup_text::kDamaged;
using backup_text::kNotBackup;

// Where an entry of a known name goes, and how large it may be; nothing
// for a name that is never written.
std::optional<RestoreItem> item_for(std::string_view name) {
  if (name == kSettingsEntry || name == kFavsEntry || name == kGamesEntry)
    return RestoreItem{0, std::string(name), std::string(name), kBackupSideFileMax};
  if (name == kVaultEntry || name == kVaultIndexEntry)
    return RestoreItem{0, std::string(name), std::string(name), kBackupVaultMax};
  // Only names of the program's own form come back: an icon name, a
  // background or logo name; others (a space, another file of the data
  // folder) are left out.
  if (name.starts_with(kIconsFolder)) {
    const std::string_view leaf = name.substr(kIconsFolder.size());
    if (!is_icon_name(leaf)) return std::nullopt;
    return RestoreItem{0, std::string(name), "icones/" + std::string(leaf), kBackupIconMax};
  }
  if (name.starts_with(kLookFolder)) {
    const std::string_view leaf = name.substr(kLookFolder.size());
    if (!is_look_file_name(leaf, LookKind::Background) && !is_look_file_name(leaf, LookKind::Logo))
      return std::nullopt;
    return RestoreItem{0, std::string(name), std::string(leaf), kBackupLookFileMax};
  }
  return std::nullopt;
}

// A name no archive of ours holds: one that is not UTF-8, or leaves its
// folder (a path in it, "..", an absolute name).
bool is_crafted(std::string_view name) {
  if (to_valid_utf8(name) != name) return true;
  for (std::string_view folder : {kIconsFolder, kLookFolder})
    if (name.starts_with(folder)) return !is_safe_name(name.substr(folder.size()));
  return !is_safe_name(name);
}

}  // namespace

std::vector<std::string> restorable_ext_ids(const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  for (const std::string& id : ids)
    if (is_extension_id(id)) out.push_back(id);
  return out;
}

Result<CheckedBackup> check_backup(const fs::path& archive, bool with_vault) {
  ZipPtr zip = open_zip_file(archive);
  if (!zip) return fail(kNotBackup);
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  if (count <= 0 || static_cast<std::uint64_t>(count) > kBackupMaxEntries) return fail(kNotBackup);

  CheckedBackup out;
  std::set<std::string> seen;
  std::uint64_t total = 0;
  std::optional<zip_uint64_t> manifest_index;
  std::vector<RestoreItem> vault_items;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.get(), i, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE))
      return fail(kNotBackup);
    const std::string name = st.name;
    if (is_crafted(name) || !seen.insert(name).second) return fail(kNotBackup);
    total += st.size;
    if (total > kBackupMaxTotal) return fail(kDamaged);
    if (name == kManifestEntry) {
      manifest_index = i;
      continue;
    }
    auto item = item_for(name);
    if (!item) continue;  // a name this version does not write back
    if (st.size > item->max_bytes) return fail(kDamaged);
    item->index = i;
    if (name == kVaultEntry || name == kVaultIndexEntry) {
      vault_items.push_back(std::move(*item));
      continue;
    }
    out.has_icons |= name.starts_with(kIconsFolder);
    out.items.push_back(std::move(*item));
  }
  if (!manifest_index) return fail(kNotBackup);
  auto m = manifest_at(zip.get(), *manifest_index);
  if (!m) return fail(kNotBackup);
  out.manifest = std::move(*m);
  auto vault = out.manifest.find("vault");
  out.vault = vault != out.manifest.end() && vault->is_boolean() && vault->get<bool>();
  if (auto exts = out.manifest.find("exts"); exts != out.manifest.end() && exts->is_array())
    for (const Json& e : *exts)
      if (e.is_string()) out.exts.push_back(e.get<std::string>());
  if (with_vault && out.vault) {
    for (RestoreItem& v : vault_items) {
      if (v.entry == kVaultEntry) out.vault_seal = archived_vault_seal(zip.get(), v.index);
      out.items.push_back(std::move(v));
    }
  }
  return out;
}

}  // namespace vesk
