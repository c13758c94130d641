/*
 * Links the start page's background and logo settings to the files behind them in the data folder.
 * A pick takes its starting number from the settings' version counter and carries everything
 * copy_look_file needs, so the copy itself never reads the settings. The copy fills a temporary
 * file, then moves it to a free numbered name. The caller must store the returned name in the
 * settings before clean_look_files runs, since that function deletes look files no setting names.
 */
#include "settings/look_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "settings/palette.h"
#include "util/text.h"
#include "util/file_names.h"
#include "util/files.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

// Shares no start with the look prefixes, so clean_look_files leaves a copy in progress alone.
constexpr std::string_view kCopyPrefix = ".copie-";

bool name_chars_ok(std::string_view name) {
  // Our own copies are named from a short alphabet; anything else is not ours.
  if (!is_safe_name(name) || name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Looser than is_look_file_name: characters and length are not checked, so "fond-été.png" is swept
// when unused although it is no valid look name.
bool is_look_prefix(std::string_view name) {
  return name.starts_with("fond-") || name.starts_with("logo.") || name.starts_with("logo-");
}

std::string errno_text(int e) { return std::strerror(e); }

// Closes a descriptor and, unless released, removes the temporary file.
struct TempFile {
  int fd = -1;
  fs::path path;
  bool keep = false;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!keep && !path.empty()) ::unlink(path.c_str());
  }
};

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool is_look_file_name(std::string_view name, LookKind kind) {
  if (!name_chars_ok(name)) return false;
  // Both prefixes are five characters long, so at least one more must follow: "fond-" alone is
  // refused.
  if (kind == LookKind::Background) return name.starts_with("fond-") && name.size() > 5;
  return (name.starts_with("logo-") || name.starts_with("logo.")) && name.size() > 5;
}

bool is_stored_look_file(const fs::path& data_dir, std::string_view name, LookKind kind) {
  if (!is_look_file_name(name, kind)) return false;
  return is_regular_file_in(data_dir, name);
}

Look current_look(const Settings& s) {
  return {s.bg_image, s.bg_blur, s.bg_dim, s.logo_image, s.logo_size};
}

void adopt_look(Settings& s, const Look& look) {
  // Only a different name moves the version on; a change of blur or dim alone leaves it.
  if (look.bg_image != s.bg_image) {
    s.bg_image = look.bg_image;
    ++s.bg_version;
  }
  if (look.logo_image != s.logo_image) {
    s.logo_image = look.logo_image;
    ++s.logo_version;
  }
  s.bg_blur = clamp_blur(look.bg_blur);
  s.bg_dim = clamp_dim(look.bg_dim);
  s.logo_size = clamp_logo_size(look.logo_size);
}

std::string look_extension(const fs::path& chosen) {
  std::string ext = chosen.filename().extension().string();
  // "Photo.JPEG" gives "jpeg" and "a.tar.gz" gives "gz"; a name such as ".jpg" counts as having no
  // extension and gives "png".
  if (!ext.empty()) ext.erase(0, 1);  // the dot
  ext = ascii_lower(ext);
  bool ok = !ext.empty() && ext.size() <= 10;
  for (char c : ext) ok = ok && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
  return ok ? ext : "png";
}

namespace {

std::string look_name(std::string_view prefix, std::uint64_t n, std::string_view extension) {
  return std::string(prefix) + "-" + std::to_string(n) + "." + std::string(extension);
}

std::uint64_t first_free_number(const fs::path& data_dir, std::string_view prefix,
                                std::uint64_t start, std::string_view extension) {
  // The link itself is examined, so a dangling link still occupies its name. With start 3 and
  // "fond-3.png" present, the result is 4; "fond-4.jpg" would not block "fond-4.png". A status
  // that cannot be read counts as free.
  for (std::uint64_t n = start == 0 ? 1 : start;; ++n) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(data_dir / look_name(prefix, n, extension), ec))) return n;
  }
}

}  // namespace

std::string free_look_name(const fs::path& data_dir, std::string_view prefix, std::uint64_t start,
                           std::string_view extension) {
  return look_name(prefix, first_free_number(data_dir, prefix, start, extension), extension);
}

void clean_look_files(const Settings& s, const fs::path& data_dir) {
  // An empty name may land in the set; it matches no file.
  std::set<std::string> in_use = {s.bg_image, s.logo_image};
  auto add = [&](const std::optional<Look>& l) {
    if (!l) return;
    in_use.insert(l->bg_image);
    in_use.insert(l->logo_image);
  };
  add(s.base_look);
  for (const MyTheme& t : s.my_themes) add(t.look);

  std::error_code ec;
  // Paths are gathered first because deleting during the walk could change what the iterator
  // reports.
  std::vector<fs::path> doomed;
  for (fs::directory_iterator it(data_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!is_look_prefix(name) || in_use.contains(name)) continue;
    std::error_code sec;
    if (it->symlink_status(sec).type() == fs::file_type::regular) doomed.push_back(it->path());
  }
  for (const auto& p : doomed) fs::remove(p, ec);
}

LookPick background_pick(const Settings& s, const fs::path& chosen) {
  return {chosen, "fond", s.bg_version + 1, look_extension(chosen)};
}

LookPick logo_pick(const Settings& s, const fs::path& chosen) {
  return {chosen, "logo", s.logo_version + 1, look_extension(chosen), kMaxLogoBytes};
}

Result<std::string> copy_look_file(const LookPick& pick, const fs::path& data_dir) {
  // Non-blocking open: a named pipe chosen in the dialog must not hang us.
  Fd in{::open(pick.source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (in.fd < 0) return fail(errno_text(errno));
  struct stat st {};
  // Asked of the open descriptor, not the path, so the checks apply to the very file that is read.
  if (::fstat(in.fd, &st) != 0) return fail(errno_text(errno));
  if (!S_ISREG(st.st_mode)) return fail("ce n'est pas un fichier");
  if (st.st_size == 0) return fail("le fichier est vide");
  if (static_cast<std::uint64_t>(st.st_size) > pick.max_bytes) return fail("le fichier est trop gros");
  ::fcntl(in.fd, F_SETFL, ::fcntl(in.fd, F_GETFL) & ~O_NONBLOCK);

  static thread_local std::mt19937_64 rng{std::random_device{}()};
  TempFile tmp;
  // O_EXCL refuses an existing name, and only that refusal earns another random one.
  for (int tries = 0; tries < 16 && tmp.fd < 0; ++tries) {
    char id[17];
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(rng()));
    tmp.path = data_dir / (std::string(kCopyPrefix) + id);
    tmp.fd = ::open(tmp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (tmp.fd < 0 && errno != EEXIST) {
      int e = errno;
      // The path is cleared so that the destructor does not unlink a file this call did not
      // create.
      tmp.path.clear();
      return fail(errno_text(e));
    }
  }
  if (tmp.fd < 0) {
    tmp.path.clear();
    return fail(errno_text(EEXIST));
  }

  std::vector<char> buf(std::size_t(1) << 20);
  std::uint64_t total = 0;
  for (;;) {
    ssize_t n = ::read(in.fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    // Counted again because the source can grow after the size check.
    if (total > pick.max_bytes) return fail("le fichier est trop gros");
    // A write may accept only part of the block, so the rest is offered again from where it
    // stopped.
    for (const char* p = buf.data(); n > 0;) {
      ssize_t w = ::write(tmp.fd, p, static_cast<std::size_t>(n));
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail(errno_text(errno));
      }
      p += w;
      n -= w;
    }
  }
  if (total == 0) return fail("le fichier est vide");  // emptied since it was chosen
  // Flushed before the move, so that the final name never precedes its data on disk.
  if (::fsync(tmp.fd) != 0) return fail(errno_text(errno));
  // Ownership leaves tmp first: even if close fails, the destructor must not close a number
  // another thread may have reused.
  int fd = std::exchange(tmp.fd, -1);
  if (::close(fd) != 0) return fail(errno_text(errno));

  // With bg_version 6 the search starts at 7. If 7 is taken it tries 8, and if another copy takes
  // 8 before the move, it resumes at 9.
  std::uint64_t n = pick.start;
  for (int tries = 0; tries < 100000; ++tries) {
    n = first_free_number(data_dir, pick.prefix, n, pick.extension);
    std::string name = look_name(pick.prefix, n, pick.extension);
    int err = 0;
    if (move_no_replace(tmp.path, data_dir / name, err)) {
      tmp.keep = true;
      return name;
    }
    if (err != EEXIST) return fail(errno_text(err));
    ++n;  // taken between the check and the move: another copy won
  }
  return fail(errno_text(EEXIST));
}

// Nothing here tells an abandoned temporary file from one still being written, hence the need to
// run before any copy.
void remove_stale_copies(const fs::path& data_dir) {
  std::error_code ec;
  std::vector<fs::path> doomed;
  for (fs::directory_iterator it(data_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code sec;
    if (name.starts_with(kCopyPrefix) && it->symlink_status(sec).type() == fs::file_type::regular)
      doomed.push_back(it->path());
  }
  for (const auto& p : doomed) fs::remove(p, ec);
}

}  // namespace vesk
