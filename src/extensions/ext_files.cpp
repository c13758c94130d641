/*
 * Turns a file name supplied by an extension into a real path inside its folder, and a file name
 * into a media type. The path is checked twice, first as text and then once resolved, because only
 * the resolved path shows where links lead. The media type depends on the name alone; the file is
 * not opened.
 */
#include "extensions/ext_files.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

namespace vesk {

std::optional<fs::path> resolve_extension_file(const fs::path& folder, std::string_view relative) {
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  if (relative.empty() || relative.find('\\') != std::string_view::npos ||
      relative.find('\0') != std::string_view::npos)
    return std::nullopt;
  fs::path rel{std::string(relative)};
  // Joining an absolute path onto root would discard root, so such a name has to be turned away
  // first.
  if (rel.is_absolute()) return std::nullopt;
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;
  std::error_code ec;
  fs::path root = fs::canonical(folder, ec);
  if (ec) return std::nullopt;
  fs::path file = fs::canonical(root / rel, ec);
  if (ec) return std::nullopt;
  // Links are followed by canonical(): what they lead to must still be
  // inside the folder.
  auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  // The paths are compared by component, so /ext/ab does not count as a parent of /ext/abc/x.js.
  // If r stops short of its end, the file lies outside; if f is at its end, the folder itself was
  // named.
  if (r != root.end() || f == file.end()) return std::nullopt;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

std::string extension_file_type(std::string_view name) {
  std::size_t dot = name.rfind('.');
  std::string ext = dot == std::string_view::npos ? "" : std::string(name.substr(dot + 1));
  // Lower case lets "Page.HTML" find "html"; a name without a dot leaves ext empty and gets the
  // default type.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"html", "text/html; charset=utf-8"}, {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"}, {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"}, {"json", "application/json"},
      {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
      {"webp", "image/webp"}, {"svg", "image/svg+xml"}, {"ico", "image/x-icon"},
      {"woff", "font/woff"}, {"woff2", "font/woff2"}, {"ttf", "font/ttf"}, {"otf", "font/otf"},
      {"wasm", "application/wasm"}, {"txt", "text/plain; charset=utf-8"},
      {"mp3", "audio/mpeg"}, {"ogg", "audio/ogg"}, {"wav", "audio/wav"}, {"mp4", "video/mp4"},
      {"webm", "video/webm"},
  };
  for (auto [e, type] : kTypes)
    if (e == ext) return std::string(type);
  return "application/octet-stream";
}

}  // namespace vesk
