#pragma once
// The record of exactly what an install wrote, kept beside the program. The
// uninstaller removes what it lists and nothing else.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace vesk {

enum class WrittenKind {
  Folder,  // created by the install; removed only when empty
  File,    // a regular file the install wrote
  Link,    // a symbolic link the install made, with its target
  Cache,   // a desktop cache a tool made; removed only when it is all that is left
};

struct Written {
  WrittenKind kind = WrittenKind::File;
  std::filesystem::path path;
  std::filesystem::path target;  // links only
  bool operator==(const Written&) const = default;
};

struct InstallRecord {
  std::string version;
  std::vector<Written> written;  // in the order they were written
  // Adds an entry unless the same path is listed already.
  void add(Written w);
  bool has(const std::filesystem::path& p) const;
};

std::string record_text(const InstallRecord& r);
// None for a text that is not a record; entries with a relative path are
// dropped (a record only ever names absolute paths).
std::optional<InstallRecord> parse_record(std::string_view text);

}  // namespace vesk
