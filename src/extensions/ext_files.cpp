#include "extensions/ext_files.h"

#include <system_error>

#include "extensions/zip_extract.h"

namespace vesk {

bool is_inside(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

std::optional<fs::path> resolve_extension_file(const fs::path& folder, std::string_view relative) {
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  if (!is_safe_entry_name(relative) || relative.ends_with('/') || is_reserved_top_level_name(relative))
    return std::nullopt;
  std::error_code ec;
  fs::path root = fs::canonical(folder, ec);
  if (ec) return std::nullopt;
  // Links are followed by canonical(): what they lead to must still be
  // inside the folder, and not the folder itself.
  fs::path file = fs::canonical(root / std::string(relative), ec);
  if (ec || file == root || !is_inside(file, root)) return std::nullopt;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

}  // namespace vesk
