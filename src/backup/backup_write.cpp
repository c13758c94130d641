#include "backup/backup_write.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <system_error>

#include "backup/backup_format.h"
#include "backup/backup_names.h"
#include "backup/backup_texts.h"
#include "favs/icon_files.h"
#include "settings/look_files.h"
#include "util/file_names.h"
#include "util/files.h"
#include "vault/vault_index.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

// 1980-01-01 00:00 in MS-DOS form: every entry carries it, so that two
// backups of the same files are the same bytes.
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

struct FileClose {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

// A regular file (not a link), open, with its size.
struct OpenFile {
  FilePtr file;
  std::uint64_t size = 0;
};

// What is left of the limits a restore accepts, as entries are taken.
struct Budget {
  std::size_t entries = kBackupMaxEntries;
  std::uint64_t bytes = kBackupMaxTotal;
  bool take(std::uint64_t size) {
    if (entries == 0 || size > bytes) return false;
    --entries;
    bytes -= size;
    return true;
  }
};

class ArchiveWriter {
 public:
  explicit ArchiveWriter(zip_t* zip) : zip_(zip) {}

  // Bytes kept alive here until the archive is closed.
  Result<void> add_bytes(std::string_view name, std::string bytes) {
    held_.push_back(std::move(bytes));
    const std::string& b = held_.back();
    zip_source_t* src = zip_source_buffer(zip_, b.data(), b.size(), 0);
    return add(name, src);
  }

  // A file already open: its bytes are streamed when the archive is closed,
  // from the file as it was when opened (a save that renames a new file over
  // it does not change what goes in).
  Result<void> add_open_file(std::string_view name, FilePtr file) {
    zip_source_t* src = zip_source_filep(zip_, file.get(), 0, -1);
    if (!src) return fail(zip_strerror(zip_));
    file.release();  // the source closes it
    return add(name, src);
  }

 private:
  Result<void> add(std::string_view name, zip_source_t* src) {
    if (!src) return fail(zip_strerror(zip_));
    const zip_int64_t i = zip_file_add(zip_, std::string(name).c_str(), src, ZIP_FL_ENC_UTF_8);
    if (i < 0) {
      zip_source_free(src);
      return fail(zip_strerror(zip_));
    }
    const auto idx = static_cast<zip_uint64_t>(i);
    if (zip_set_file_compression(zip_, idx, ZIP_CM_DEFLATE, 6) != 0 ||
        zip_file_set_dostime(zip_, idx, kDosTime, kDosDate, 0) != 0)
      return fail(zip_strerror(zip_));
    return {};
  }

  zip_t* zip_;
  std::deque<std::string> held_;
};

// A regular file (not a link), opened, at most max_bytes long.
std::optional<OpenFile> open_source(const fs::path& path, std::uint64_t max_bytes) {
  std::error_code ec;
  if (fs::is_symlink(path, ec) || !fs::is_regular_file(path, ec)) return std::nullopt;
  FilePtr f(std::fopen(path.c_str(), "rbe"));
  if (!f) return std::nullopt;
  struct stat st{};
  if (::fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > max_bytes)
    return std::nullopt;
  return OpenFile{std::move(f), static_cast<std::uint64_t>(st.st_size)};
}

std::vector<std::string> icon_names(const fs::path& icons) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(icons, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (is_icon_name(n)) names.push_back(std::move(n));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> look_names(const BackupJob& job) {
  std::vector<std::string> looks;
  for (const std::string& n : job.look_files)
    if (is_stored_look_file(job.root, n, LookKind::Background) || is_stored_look_file(job.root, n, LookKind::Logo))
      looks.push_back(n);
  std::sort(looks.begin(), looks.end());
  looks.erase(std::unique(looks.begin(), looks.end()), looks.end());
  return looks;
}

Result<void> add_entries(ArchiveWriter& w, const BackupJob& job, std::uint64_t now) {
  // The vault first in the budget, where it always fits: the person's
  // logins before the icons.
  static_assert(2 * kBackupVaultMax + kManifestMaxBytes < kBackupMaxTotal);
  Budget budget;
  std::optional<OpenFile> vault, index;
  if (job.vault_file) {
    vault = open_source(*job.vault_file, kBackupVaultMax);
    if (vault) index = open_source(index_path(*job.vault_file), kBackupVaultMax);
    for (const auto* f : {&vault, &index})
      if (*f) budget.take((*f)->size);
  }
  std::string manifest = manifest_text(now, job.exts, job.kind, vault.has_value());
  budget.take(manifest.size());
  if (auto r = w.add_bytes(kManifestEntry, std::move(manifest)); !r) return r;
  const std::pair<std::string_view, const std::optional<std::string>*> side_files[] = {
      {kSettingsEntry, &job.settings}, {kFavsEntry, &job.favs}, {kGamesEntry, &job.games}};
  for (auto& [name, bytes] : side_files)
    if (*bytes && (*bytes)->size() <= kBackupSideFileMax && budget.take((*bytes)->size()))
      if (auto r = w.add_bytes(name, **bytes); !r) return r;

  for (const std::string& n : look_names(job))
    if (auto f = open_source(job.root / n, kBackupLookFileMax); f && budget.take(f->size))
      if (auto r = w.add_open_file(std::string(kLookFolder) + n, std::move(f->file)); !r) return r;

  // Icons are small and many: read now, so no file stays open for each.
  const fs::path icons = job.root / "icones";
  for (const std::string& n : icon_names(icons)) {
    if (!is_regular_file_in(icons, n)) continue;
    auto bytes = read_file(icons / n, kBackupIconMax);
    if (bytes && budget.take(bytes->size()))
      if (auto r = w.add_bytes(std::string(kIconsFolder) + n, std::move(*bytes)); !r) return r;
  }
  if (vault) {
    if (auto r = w.add_open_file(kVaultEntry, std::move(vault->file)); !r) return r;
    if (index)
      if (auto r = w.add_open_file(kVaultIndexEntry, std::move(index->file)); !r) return r;
  }
  return {};
}

std::string zip_open_error(int code) {
  zip_error_t ze;
  zip_error_init_with_code(&ze, code);
  std::string text = zip_error_strerror(&ze);
  zip_error_fini(&ze);
  return text;
}

}  // namespace

Result<WrittenBackup> write_backup(const BackupJob& job, std::uint64_t now) {
  const fs::path dir = job.root / kBackupFolder;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail(ec.message());
  const fs::path target = dir / archive_name(dir, job.kind, now);

  // Nothing is on disk until the archive is closed: the library then
  // writes a temporary file beside it and renames it into place, and
  // removes that file itself when the write fails.
  int err = 0;
  zip_t* zip = zip_open(target.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
  if (!zip) return fail(zip_open_error(err));
  ArchiveWriter writer(zip);
  if (auto added = add_entries(writer, job, now); !added) {
    zip_discard(zip);
    return fail(added.error());
  }
  if (zip_close(zip) != 0) {
    std::string text = zip_strerror(zip);
    zip_discard(zip);
    return fail(text);
  }
  WrittenBackup out;
  auto info = read_backup_info(target);
  if (!info) {
    // Written but not readable back: no use to anyone.
    fs::remove(target, ec);
    return fail(backup_text::kNotBackup);
  }
  out.info = std::move(*info);
  if (job.kind == "auto") out.pruned = prune_auto_backups(job.root);
  return out;
}

void remove_backup_leftovers(const fs::path& root) {
  // The archive library's temporary files are the archive's name and a
  // suffix: "<name>.veskbak.XXXXXX".
  const std::string mark = std::string(kBackupExtension) + ".";
  std::vector<fs::path> doomed;
  std::error_code ec;
  for (fs::directory_iterator it(root / kBackupFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code sec;
    if (name.find(mark) != std::string::npos && it->symlink_status(sec).type() == fs::file_type::regular)
      doomed.push_back(it->path());
  }
  for (const fs::path& p : doomed) fs::remove(p, ec);
  // Temporary names of copies into the folder (an import).
  remove_temp_leftovers(root / kBackupFolder);
}

}  // namespace vesk
