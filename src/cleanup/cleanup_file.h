#pragma once
// "a-nettoyer.json": the record of visited origins on disk, so that data of
// sites seen in one run is still cleared after a crash or a power cut. A
// compact JSON array of origin strings in ascending byte order; `[]` when
// empty.
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vesk {

// The file of 20 000 origins is under a megabyte; anything far past that is
// not ours.
inline constexpr std::size_t kCleanupMaxBytes = std::size_t(8) << 20;

struct ParsedCleanup {
  std::set<std::string> origins;
  // False when anything was dropped: not an array, a string that is not an
  // origin, another type, more than kMaxRecordedOrigins.
  bool complete = true;
};

// Never fails: the valid origins of the text, at most kMaxRecordedOrigins.
ParsedCleanup parse_cleanup(std::string_view text);

struct LoadedCleanup {
  std::set<std::string> origins;
  enum class Status {
    Ok,        // read in full
    Missing,   // no file: nothing recorded
    Partial,   // some entries were dropped; the file was kept aside
    Unusable,  // nothing usable; the file was kept aside
  } status = Status::Missing;
  std::filesystem::path kept_aside;
};

// Never fails. A file that cannot be used whole is kept aside (as the
// settings file is) before the next save replaces it.
LoadedCleanup read_cleanup_file(const std::filesystem::path& file);

// The file's exact text.
std::string cleanup_text(const std::set<std::string>& origins);

// Written whole through a temporary file: a crash while saving leaves the
// previous record, never a torn one.
Result<void> save_cleanup_file(const std::filesystem::path& file, const std::set<std::string>& origins);

}  // namespace vesk
