#include "backup/backup_write.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <system_error>

#include "backup/backup_list.h"
#include "backup/backup_names.h"
#include "util/files.h"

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

class ArchiveWriter {
 public:
  explicit ArchiveWriter(zip_t* zip) : zip_(zip) {}

  // Bytes kept alive here until the archive is closed.
  Result<void> add_bytes(const std::string& name, std::string bytes) {
    held_.push_back(std::move(bytes));
    const std::string& b = held_.back();
    zip_source_t* src = zip_source_buffer(zip_, b.data(), b.size(), 0);
    return add(name, src);
  }

  // A file already open: its bytes are streamed when the archive is closed,
  // from the file as it was when opened (a save that renames a new file over
  // it does not change what goes in).
  Result<void> add_open_file(const std::string& name, FilePtr file) {
    zip_source_t* src = zip_source_filep(zip_, file.get(), 0, -1);
    if (!src) return fail(zip_strerror(zip_));
    file.release();  // the source closes it
    return add(name, src);
  }

 private:
  Result<void> add(const std::string& name, zip_source_t* src) {
    if (!src) return fail(zip_strerror(zip_));
    const zip_int64_t i = zip_file_add(zip_, name.c_str(), src, ZIP_FL_ENC_UTF_8);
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
FilePtr open_source(const fs::path& path, std::uint64_t max_bytes) {
  std::error_code ec;
  if (fs::is_symlink(path, ec) || !fs::is_regular_file(path, ec)) return nullptr;
  FilePtr f(std::fopen(path.c_str(), "rbe"));
  if (!f) return nullptr;
  struct stat st{};
  if (::fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > max_bytes)
    return nullptr;
  return f;
}

std::vector<std::string> icon_names(const fs::path& icons) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(icons, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (is_backup_safe_name(n)) names.push_back(std::move(n));
  }
  std::sort(names.begin(), names.end());
  return names;
}

Result<void> add_entries(ArchiveWriter& w, const BackupJob& job, std::uint64_t now) {
  FilePtr vault, index;
  if (job.vault_file) {
    vault = open_source(*job.vault_file, std::uint64_t(1) << 40);
    if (vault) {
      fs::path idx = *job.vault_file;
      idx.replace_extension("idx");
      index = open_source(idx, std::uint64_t(1) << 40);
    }
  }
  if (auto r = w.add_bytes(std::string(kManifestEntry),
                           manifest_text(now, job.exts, job.kind, vault != nullptr));
      !r)
    return r;
  const std::pair<const char*, const std::optional<std::string>*> side_files[] = {
      {"reglages.json", &job.settings}, {"favoris.json", &job.favs}, {"gaming.json", &job.games}};
  for (auto& [name, bytes] : side_files)
    if (*bytes)
      if (auto r = w.add_bytes(name, **bytes); !r) return r;

  std::vector<std::string> looks;
  for (const std::string& n : job.look_files)
    if (is_backup_safe_name(n)) looks.push_back(n);
  std::sort(looks.begin(), looks.end());
  looks.erase(std::unique(looks.begin(), looks.end()), looks.end());
  for (const std::string& n : looks)
    if (FilePtr f = open_source(job.root / n, kBackupLookFileMax))
      if (auto r = w.add_open_file("fichiers/" + n, std::move(f)); !r) return r;

  // Icons are small and many: read now, so no file stays open for each.
  const fs::path icons = job.root / "icones";
  for (const std::string& n : icon_names(icons)) {
    if (!open_source(icons / n, kBackupIconMax)) continue;
    if (auto bytes = read_file(icons / n, kBackupIconMax))
      if (auto r = w.add_bytes("icones/" + n, std::move(*bytes)); !r) return r;
  }
  if (vault) {
    if (auto r = w.add_open_file("coffre.vesk", std::move(vault)); !r) return r;
    if (index)
      if (auto r = w.add_open_file("coffre.idx", std::move(index)); !r) return r;
  }
  return {};
}

}  // namespace

Result<std::string> write_backup(const BackupJob& job, std::uint64_t now) {
  const fs::path dir = job.root / kBackupFolder;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail(ec.message());
  const std::string name = archive_name(dir, job.kind, now);
  const fs::path target = dir / name;
  fs::path temp = target;
  temp.replace_extension("tmp");

  int err = 0;
  zip_t* zip = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!zip) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    std::string text = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return fail(text);
  }
  ArchiveWriter writer(zip);
  auto added = add_entries(writer, job, now);
  if (!added) {
    zip_discard(zip);
    fs::remove(temp, ec);
    return fail(added.error());
  }
  if (zip_close(zip) != 0) {
    // The archive library writes beside the temporary name and removes its
    // own file on failure; the temporary name is ours to clear.
    std::string text = zip_strerror(zip);
    zip_discard(zip);
    fs::remove(temp, ec);
    return fail(text);
  }
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return fail(ec.message());
  }
  if (job.kind == "auto") prune_auto_backups(job.root);
  return name;
}

}  // namespace vesk
