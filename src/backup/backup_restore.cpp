#include "backup/backup_restore.h"

#include <sstream>
#include <system_error>

#include "backup/backup_check.h"
#include "backup/backup_list.h"
#include "backup/backup_names.h"
#include "backup/backup_texts.h"
#include "util/files.h"
#include "util/text.h"
#include "util/zip_read.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

using backup_text::kDamaged;
using backup_text::kFailed;

constexpr const char* kIcons = "icones";

struct WorkPaths {
  fs::path work, taken, journal, fresh, old;
  explicit WorkPaths(const fs::path& root)
      : work(root / kRestoreWork), taken(work / "archive.veskbak"), journal(work / "journal"),
        fresh(work / "nouveau"), old(work / "ancien") {}
};

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// Puts back what the journal says was replaced: an old file kept aside goes
// back over the new one; a new file that had no old one is removed; a
// target not reached yet is left alone. Then the work folder goes.
void roll_back(const fs::path& root, const WorkPaths& w) {
  std::error_code ec;
  if (auto text = read_file(w.journal, 1 << 20)) {
    std::istringstream lines(*text);
    for (std::string target; std::getline(lines, target);) {
      if (target.empty()) continue;
      const fs::path kept = w.old / target, waiting = w.fresh / target, live = root / target;
      if (present(kept)) {
        fs::remove_all(live, ec);
        fs::rename(kept, live, ec);
      } else if (!present(waiting)) {
        fs::remove_all(live, ec);
      }
    }
  }
  fs::remove_all(w.work, ec);
}

bool step(const RestoreFault& fault, std::string_view what) { return !fault || fault(what); }

Result<void> move_file(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) return fail(ec.message());
  return {};
}

Result<std::vector<std::string>> apply_staged(const fs::path& root, const WorkPaths& w, bool with_vault,
                                              const RestoreFault& fault) {
  auto checked = check_backup(w.taken, with_vault);
  if (!checked) return fail(checked.error());
  ZipPtr zip = open_zip_file(w.taken);
  if (!zip) return fail(kDamaged);
  std::error_code ec;
  fs::create_directories(w.fresh / kIcons, ec);
  fs::create_directories(w.old, ec);
  if (ec) return fail(std::string(kFailed) + ec.message());

  // 1. Every entry copied into the work folder, checked as it is read.
  for (const RestoreItem& item : checked->items) {
    if (!step(fault, "copy " + item.entry)) return fail(kDamaged);
    if (!copy_zip_entry(zip.get(), item.index, item.max_bytes, w.fresh / item.target))
      return fail(kDamaged);
  }
  zip.reset();

  // 2. The list of what is replaced, on disk before the first file moves.
  std::vector<std::string> targets;
  for (const RestoreItem& item : checked->items)
    if (!item.target.starts_with("icones/")) targets.push_back(item.target);
  if (checked->has_icons) targets.push_back(kIcons);
  std::string journal;
  for (const std::string& t : targets) journal += t + "\n";
  if (!step(fault, "journal") || !write_file_atomic(w.journal, journal)) return fail(kDamaged);

  // 3. Each old file aside, the new one in its place.
  for (const std::string& t : targets) {
    if (!step(fault, "old " + t)) return fail(kDamaged);
    if (present(root / t))
      if (auto r = move_file(root / t, w.old / t); !r) return fail(std::string(kFailed) + r.error());
    if (!step(fault, "new " + t)) return fail(kDamaged);
    if (auto r = move_file(w.fresh / t, root / t); !r) return fail(std::string(kFailed) + r.error());
  }
  return restorable_ext_ids(checked->exts);
}

}  // namespace

Result<void> stage_restore(const fs::path& root, const fs::path& archive, bool with_vault) {
  // The vault choice first: the archive is what marks a restore, so it is
  // never there without its choice beside it.
  if (auto r = write_file_atomic(root / kRestoreVaultFlag, with_vault ? "1" : "0"); !r) return r;
  if (auto r = copy_file_atomic(archive, root / kRestoreArchive); !r) {
    std::error_code ignored;
    fs::remove(root / kRestoreVaultFlag, ignored);
    return r;
  }
  return {};
}

std::optional<RestoreOutcome> apply_pending_restore(const fs::path& root, const RestoreFault& fault) {
  const WorkPaths w(root);
  // A restore a crash cut short: the data folder goes back to before it.
  if (present(w.work)) roll_back(root, w);
  const fs::path marker = root / kRestoreArchive;
  if (!present(marker)) return std::nullopt;

  const fs::path flag = root / kRestoreVaultFlag;
  const bool with_vault = trim_ascii(read_file(flag, 64).value_or("")) == "1";
  std::error_code ec;
  fs::remove(flag, ec);

  fs::create_directories(w.work, ec);
  fs::rename(marker, w.taken, ec);
  if (ec) {
    // It cannot be taken out of its place: it is not tried again either.
    std::error_code ignored;
    fs::remove(marker, ignored);
    fs::remove_all(w.work, ignored);
    return RestoreOutcome{fail(std::string(kFailed) + ec.message())};
  }
  auto result = apply_staged(root, w, with_vault, fault);
  if (!result) {
    roll_back(root, w);
    return RestoreOutcome{fail(result.error())};
  }
  // Every file is in place: only now do the old ones and the archive go.
  fs::remove_all(w.work, ec);
  return RestoreOutcome{std::move(*result)};
}

Result<BackupInfo> import_backup(const fs::path& root, const fs::path& source, std::uint64_t now) {
  auto checked = check_backup(source, true);
  if (!checked) return fail(checked.error());
  const fs::path dir = root / kBackupFolder;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail(ec.message());
  std::uint64_t created = now;
  if (auto c = checked->manifest.find("created"); c != checked->manifest.end() && c->is_number_unsigned())
    created = c->get<std::uint64_t>();
  const fs::path target = dir / free_archive_name(dir, "vesk-importee-", backup_stamp(created));
  // Never over an archive that took the name meanwhile.
  if (auto r = copy_file_atomic(source, target, false); !r) return fail(r.error());
  auto info = read_backup_info(target);
  if (!info) {
    // The file changed under us between the check and the copy.
    fs::remove(target, ec);
    return fail(backup_text::kNotBackup);
  }
  return std::move(*info);
}

}  // namespace vesk
