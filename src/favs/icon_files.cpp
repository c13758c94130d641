/*
 * Builds and checks icon file names, and stores or deletes the files they name. Both disk
 * operations run the name check first, so a name read from a list cannot lead out of the icons
 * folder.
 */
#include "favs/icon_files.h"

#include <algorithm>

#include "util/files.h"

namespace vesk {

bool is_icon_extension(std::string_view ext) {
  return ext == "png" || ext == "ico" || ext == "jpg" || ext == "gif" || ext == "webp";
}

// "g12.png" loses its "g", then "12" must be digits and "png" a known extension. "12.png.gif"
// fails, because everything after the first dot is the extension. Ten digits are enough for any
// 32-bit id.
bool is_icon_name(std::string_view name) {
  if (name.starts_with('g')) name.remove_prefix(1);
  auto dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 10) return false;
  if (!std::ranges::all_of(name.substr(0, dot), [](char c) { return c >= '0' && c <= '9'; })) return false;
  return is_icon_extension(name.substr(dot + 1));
}

std::string icon_name(std::string_view prefix, std::uint32_t id, std::string_view ext) {
  return std::string(prefix) + std::to_string(id) + "." + std::string(ext);
}

bool store_icon(const std::filesystem::path& icons_dir, const std::string& name, std::string_view bytes) {
  if (!is_icon_name(name)) return false;
  std::error_code ec;
  // The error is not looked at here; the result comes from the write alone.
  std::filesystem::create_directories(icons_dir, ec);
  // A link left in the folder is replaced, never written through.
  if (std::filesystem::is_symlink(icons_dir / name, ec)) std::filesystem::remove(icons_dir / name, ec);
  return write_file_atomic(icons_dir / name, bytes).has_value();
}

void remove_icon(const std::filesystem::path& icons_dir, std::string_view name) {
  if (!is_icon_name(name)) return;
  std::error_code ec;
  std::filesystem::remove(icons_dir / std::string(name), ec);
}

}  // namespace vesk
