#include "downloads/free_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "downloads/reasons.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

// Far past any folder a person keeps; a folder that still has no free name
// is refused rather than searched for ever.
constexpr unsigned kMaxNumber = 100000;

enum class Take { Taken, Exists, Refused };

Take create_exclusive(const fs::path& p, int* error) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd >= 0) {
    ::close(fd);
    return Take::Taken;
  }
  *error = errno;
  return errno == EEXIST ? Take::Exists : Take::Refused;
}

bool exists_at_all(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

std::string refusal_text(int error) {
  switch (error) {
    case ENOSPC: return std::string(kReasonDiskFull);
    case ENAMETOOLONG: return std::string(kReasonNameTooLong);
    default: return std::string(kReasonAccessDenied);
  }
}

}  // namespace

std::string numbered_name(const std::string& name, unsigned n) {
  fs::path p(name);
  std::string stem = p.stem().string(), ext = p.extension().string();
  return stem + " (" + std::to_string(n) + ")" + ext;
}

namespace {

// Takes the first of `candidate(0)`, `candidate(1)`… that can be created
// exclusively and that `also_free` accepts; a refusal of the folder ends the
// search with its reason.
template <class Candidate, class AlsoFree>
Result<fs::path> take_first_free(Candidate candidate, AlsoFree also_free) {
  for (unsigned n = 0; n <= kMaxNumber; ++n) {
    fs::path path = candidate(n);
    if (!also_free(path)) continue;
    int error = 0;
    switch (create_exclusive(path, &error)) {
      case Take::Taken: return path;
      case Take::Exists: continue;
      case Take::Refused: return fail(refusal_text(error));
    }
  }
  return fail(std::string(kReasonAccessDenied));
}

}  // namespace

Result<fs::path> reserve_download_path(const fs::path& folder, const std::string& name) {
  return take_first_free([&](unsigned n) { return folder / (n == 0 ? name : numbered_name(name, n)); },
                         [](const fs::path& candidate) {
                           // A ".part" left by another download keeps its name taken too.
                           fs::path part = candidate;
                           part += ".part";
                           return !exists_at_all(part);
                         });
}

Result<fs::path> reserve_part_path(const fs::path& target) {
  return take_first_free(
      [&](unsigned n) {
        fs::path part = target;
        part += n == 0 ? std::string(".part") : "." + std::to_string(n) + ".part";
        return part;
      },
      [](const fs::path&) { return true; });
}

void release_reservation(const fs::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) ::unlink(path.c_str());
}

}  // namespace vesk
