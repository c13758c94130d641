/*
 * Answers page requests from the page cache and, for previews, icons and files without cached
 * bytes, from the disk. serve chooses by path prefix and builds the whole response under the
 * cache's shared lock, so it sees one consistent state, and a writer waits until any file reading
 * is done. Paths that match nothing, and files that cannot be read, give a 404.
 */
#include "main/server/serve.h"

#include <charconv>
#include <fstream>

#include "favs/icon_files.h"
#include "util/files.h"
#include "util/text.h"
#include "util/media_types.h"
#include "util/file_names.h"

namespace vesk {

namespace {

SchemeResponse not_found() { return {404, {}, {}}; }

SchemeResponse html(const std::string& text) {
  // The pages are rendered again under the same address, so a stored copy could be out of date.
  return {200, {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}}, text};
}

SchemeResponse file_response(std::string_view name, std::string bytes) {
  // The browser may keep the file for 31536000 seconds, 365 days, without asking again. A changed
  // file therefore needs a different address to be seen.
  return {200,
          {{"Content-Type", std::string(mime_of(name))}, {"Cache-Control", "max-age=31536000, immutable"}},
          std::move(bytes)};
}

// The whole text must be one number: "12x", "-5" and a value beyond 64 bits all give none. The
// plus sign is removed by hand because from_chars does not accept it.
std::optional<std::uint64_t> parse_decimal(std::string_view s) {
  s = trim_ascii(s);
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// The view returned points into the request and is valid no longer than it.
std::optional<std::string_view> header(const SchemeRequest& r, std::string_view name) {
  for (const auto& [k, v] : r.headers)
    if (ascii_lower(k) == ascii_lower(name)) return std::string_view(v);
  return std::nullopt;
}

SchemeResponse stream_file(const std::filesystem::path& path, std::string_view name,
                           std::optional<std::string_view> range_header) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return not_found();
  std::error_code ec;
  std::uint64_t size = std::filesystem::file_size(path, ec);
  // An empty file has no last byte, and size - 1 below would wrap around.
  if (ec || size == 0) return not_found();

  ByteRange range = parse_range(range_header);
  std::uint64_t last = size - 1;
  if (range.end && *range.end < last) last = *range.end;
  // Refuses a start past the end, and a reversed range such as 500-100. After this, start <= last
  // < size, so the body has at least one byte.
  if (range.start >= size || last < range.start)
    return {416, {{"Content-Range", "bytes */" + std::to_string(size)}}, {}};

  // With a file of 5000000 bytes, "bytes=4000000-" ends at min(6097151, 4999999) and sends 1000000
  // bytes. Without a Range header the answer is still a 206, holding bytes 0 to 2097151, and the
  // player asks for the rest by Content-Range.
  std::uint64_t chunk_end = std::min(range.start + (kMaxChunk - 1), last);
  std::string body(static_cast<std::size_t>(chunk_end - range.start + 1), '\0');
  in.seekg(static_cast<std::streamoff>(range.start));
  in.read(body.data(), static_cast<std::streamsize>(body.size()));
  // A file cut short after its size was taken ends here, since the headers would promise more
  // bytes than were read.
  if (!in || static_cast<std::size_t>(in.gcount()) != body.size()) return not_found();

  return {206,
          {{"Content-Type", std::string(mime_of(name))},
           {"Accept-Ranges", "bytes"},
           {"Content-Range", "bytes " + std::to_string(range.start) + "-" +
                                 std::to_string(chunk_end) + "/" + std::to_string(size)},
           {"Content-Length", std::to_string(body.size())}},
          std::move(body)};
}

bool only_chars(std::string_view s, std::string_view extra) {
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              extra.find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// Stored background and logo files, for previews. Never the settings or the
// vault, and never a video (those are streamed, not read whole).
bool is_look_file_name(std::string_view name) {
  if (!(name.starts_with("fond-") || name.starts_with("logo"))) return false;
  if (name.size() == 4 && name != "logo") return false;
  // The name is later joined to the data folder as it stands, so one with a slash or ".." must
  // fail here.
  if (!is_safe_name(name) || !only_chars(name, "-._") || name.find("..") != std::string_view::npos) return false;
  return !is_video_name(name);
}

SchemeResponse disk_file(const std::filesystem::path& dir, std::string_view name) {
  auto bytes = read_file(dir / std::string(name), std::size_t(256) << 20);
  if (!bytes) return not_found();
  return file_response(name, std::move(*bytes));
}

}  // namespace

// "bytes=100-499" gives 100 and 499, and "bytes=100-" gives 100 with no end. "bytes=-500" has no
// start and falls back to everything. In "bytes=0-99,200-299" the text after the first dash is not
// a number, so it reads as 0 with no end.
ByteRange parse_range(std::optional<std::string_view> value) {
  if (!value) return {};
  for (char c : *value)
    if (!(c == '\t' || (c >= 0x20 && c <= 0x7e))) return {};
  std::string_view v = trim_ascii(*value);
  if (!v.starts_with("bytes=")) return {};
  v.remove_prefix(6);
  auto dash = v.find('-');
  if (dash == std::string_view::npos) return {};
  auto start = parse_decimal(v.substr(0, dash));
  if (!start) return {};
  return {*start, parse_decimal(v.substr(dash + 1))};
}

SchemeResponse serve(const PageCache& cache, const SchemeRequest& request) {
  std::string_view path = request.path.empty() ? std::string_view("/") : request.path;
  return cache.read([&](const PageCacheData& c) -> SchemeResponse {
    if (path == "/") return html(c.start_html);
    if (path.size() < 5) return not_found();
    if (path.size() >= 9 && path.starts_with("/reglages")) return html(c.panel_html);
    if (path.size() >= 6 && path.starts_with("/start")) return html(c.start_html);
    // Whatever follows the prefix is ignored, so the address can vary, and with it the browser's
    // stored copy, while the same cached file is served.
    if (path.starts_with("/fond")) {
      if (!c.background) return not_found();
      if (c.background->bytes) return file_response(c.background->name, *c.background->bytes);
      return stream_file(c.background->path, c.background->name, header(request, "Range"));
    }
    if (path.starts_with("/logo")) {
      if (!c.logo || !c.logo->bytes) return not_found();
      return file_response(c.logo->name, *c.logo->bytes);
    }
    if (path.size() >= 6 && path.starts_with("/look/")) {
      std::string_view name = path.substr(6);
      if (!is_look_file_name(name)) return not_found();
      // Look files lie in the folder that contains the icons folder.
      return disk_file(c.icons_dir.parent_path(), name);
    }
    if (path.size() > 5 && path.starts_with("/ico/")) {
      std::string_view name = path.substr(5);
      // Only an icon of our own naming, and a plain file, never a link.
      if (!is_icon_name(name) || !is_regular_file_in(c.icons_dir, name)) return not_found();
      return disk_file(c.icons_dir, name);
    }
    return not_found();
  });
}

}  // namespace vesk
