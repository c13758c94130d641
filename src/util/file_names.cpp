/*
 * Checks that a name is a single path component before it is joined to a folder.
 */
#include "util/file_names.h"

#include <string>

namespace vesk {

bool is_safe_name(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (char c : name) {
    // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative and be refused as
    // control characters.
    auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

bool is_regular_file_in(const std::filesystem::path& dir, std::string_view name) {
  if (!is_safe_name(name)) return false;
  std::error_code ec;
  return std::filesystem::symlink_status(dir / std::string(name), ec).type() ==
         std::filesystem::file_type::regular;
}

}  // namespace vesk
