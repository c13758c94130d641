#include "extensions/zip_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "util/file_names.h"
#include "util/files.h"
#include "util/zip_read.h"

namespace vesk {

namespace {

// Owns one descriptor and closes it on each early return. It cannot be copied, since two owners
// would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Leaves -1 behind, so the destructor has nothing to close and the caller can check the result
  // of close itself.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

Result<void> failed_extraction(const std::string& why) {
  return fail("extraction impossible (" + why + ")");
}

// Creates each folder of `relative` below `root`, one level at a time, never
// through a link (none can exist: we never create one).
Result<void> make_folders(const fs::path& root, const fs::path& relative) {
  fs::path at = root;
  for (const auto& part : relative) {
    at /= part;
    // An existing name is accepted here because several entries share parent folders; lstat then
    // decides, and since it does not follow links, a file or a link in that place is refused.
    if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) return fail(std::strerror(errno));
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return fail("dossier impossible à créer : " + relative.generic_string());
  }
  return {};
}

}  // namespace

// Checks the whole name first (absolute path, drive letter such as "C:", backslash, control
// characters), then each part between slashes. For "a/b/" the final slash is dropped and "a" and
// "b" are tested.
bool is_safe_entry_name(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')))
    return false;
  for (char c : name)
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  std::string_view rest = name;
  if (rest.ends_with('/')) rest.remove_suffix(1);  // a folder entry
  if (rest.empty()) return false;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t slash = rest.find('/', start);
    std::size_t end = slash == std::string_view::npos ? rest.size() : slash;
    std::string_view part = rest.substr(start, end - start);
    if (!is_safe_name(part)) return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

// Compares the whole relative name, so "sub/.vesk-local" is not reserved.
bool is_reserved_top_level_name(std::string_view relative_name) {
  return relative_name == "manifest.orig.json" || relative_name == ".vesk-local";
}

Result<void> extract_zip(std::string_view archive, const fs::path& folder, const UnpackLimits& limits) {
  // Archives written as a stream (zero sizes in the local header, a data
  // descriptor after the data) are valid and every reader takes them: the
  // sizes that count are the central directory's, and each entry is held
  // to its size below.
  auto opened = open_zip_bytes(archive);
  if (!opened) return fail("archive illisible (" + opened.error() + ")");
  ZipPtr zip = std::move(*opened);

  zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  if (count < 0) return fail("archive illisible (" + std::string(zip_strerror(zip.get())) + ")");
  if (static_cast<std::uint64_t>(count) > limits.max_entries)
    return failed_extraction("trop de fichiers dans l'archive");

  // First pass: check every name and kind before anything is written, and
  // refuse an archive whose announced sizes already exceed the cap.
  struct Entry {
    zip_uint64_t index;
    std::string name;
    bool folder;
    std::uint64_t size;  // as the central directory declares it
  };
  std::vector<Entry> entries;
  std::uint64_t announced = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0 ||
        !(st.valid & ZIP_STAT_NAME) || st.name == nullptr)
      return failed_extraction(zip_strerror(zip.get()));
    std::string name = st.name;
    if (!is_safe_entry_name(name)) return failed_extraction("nom refusé : " + name);
    bool is_folder = name.ends_with('/');
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip.get(), static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
      mode_t kind = static_cast<mode_t>(attributes >> 16) & S_IFMT;
      if (kind == S_IFDIR) {
        is_folder = true;
      } else if (kind != 0 && kind != S_IFREG) {
        return failed_extraction("lien ou fichier spécial refusé : " + name);
      }
    }
    if (is_folder && (st.valid & ZIP_STAT_SIZE) && st.size != 0)
      return failed_extraction("nom refusé : " + name);
    if (!is_folder && !(st.valid & ZIP_STAT_SIZE)) return failed_extraction("taille inconnue : " + name);
    if (!is_folder) {
      announced += st.size;
      if (st.size > limits.max_total_bytes || announced > limits.max_total_bytes)
        return failed_extraction("archive trop volumineuse une fois décompressée");
    }
    if (name.ends_with('/')) name.pop_back();
    entries.push_back({static_cast<zip_uint64_t>(i), std::move(name), is_folder, is_folder ? 0 : st.size});
  }

  // Second pass: write. Each entry is held to the size it declared as it
  // is inflated (a few declared bytes never become gigabytes on disk), and
  // the count of bytes actually written to the cap.
  std::uint64_t written = 0;
  for (const Entry& e : entries) {
    if (is_reserved_top_level_name(e.name)) continue;
    fs::path relative(e.name);
    if (e.folder) {
      if (auto made = make_folders(folder, relative); !made) return failed_extraction(made.error());
      continue;
    }
    if (relative.has_parent_path()) {
      if (auto made = make_folders(folder, relative.parent_path()); !made)
        return failed_extraction(made.error());
    }
    fs::path target = folder / relative;
    Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() < 0) {
      if (errno == EEXIST) return failed_extraction("entrée en double : " + e.name);
      return failed_extraction(std::strerror(errno));
    }
    auto copied = stream_zip_entry(zip.get(), e.index, e.size,
                                   [&](const char* p, std::size_t n) -> Result<void> {
                                     written += n;
                                     if (written > limits.max_total_bytes)
                                       return fail("archive trop volumineuse une fois décompressée");
                                     if (int err = write_all(out.get(), p, n)) return fail(std::strerror(err));
                                     return {};
                                   });
    if (!copied && copied.error() == kZipTooLarge)
      return failed_extraction("entrée plus grande que déclarée : " + e.name);
    if (!copied) return failed_extraction(copied.error());
    if (::close(out.release()) != 0) return failed_extraction(std::strerror(errno));
  }
  return {};
}

}  // namespace vesk
