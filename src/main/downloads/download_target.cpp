/*
 * Builds a plain file name from what a site proposes or from the address, then looks for a path in
 * a folder where nothing stands yet. Both sources pass through plain_name, so its cleaning rules
 * hold whichever one is used.
 */
#include "main/downloads/download_target.h"

#include "util/text.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxNameBytes = 200;

// The last part of a name after any '/' or '\', cleaned of what a file name
// must not hold; "" when nothing usable is left.
std::string plain_name(std::string_view text) {
  if (auto cut = text.find_last_of("/\\"); cut != std::string_view::npos) text.remove_prefix(cut + 1);
  std::string name;
  for (char c : to_valid_utf8(text))
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
  name = std::string(trim_ascii(name));
  while (!name.empty() && name.front() == '.') name.erase(0, 1);
  if (name.size() > kMaxNameBytes) {
    // Keep the extension; cut the stem on a character boundary.
    std::string ext = fs::path(name).extension().string();
    if (ext.size() > 16) ext.clear();
    // With ".zip" the stem may take 200 - 4 = 196 bytes. If byte 196 is a UTF-8 continuation byte,
    // the cut steps back to the first byte of that character, which is then left out whole.
    std::size_t keep = kMaxNameBytes - ext.size();
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name = name.substr(0, keep) + ext;
  }
  return name;
}

std::string percent_decode(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A '%' without two hex digits after it stays as it is: "%41" becomes 4 * 16 + 1 = 65, 'A',
    // while "100%" is unchanged.
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string_view last_segment(std::string_view url) {
  if (auto end = url.find_first_of("?#"); end != std::string_view::npos) url = url.substr(0, end);
  auto slash = url.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::string_view seg = url.substr(slash + 1);
  return seg.find(':') == std::string_view::npos ? seg : std::string_view{};
}

}  // namespace

std::string download_file_name(std::string_view url, std::string_view suggested) {
  if (std::string name = plain_name(suggested); !name.empty()) return name;
  // Decoding comes before cleaning, so "a%2Fb.zip" becomes "a/b.zip" and then "b.zip".
  if (std::string name = plain_name(percent_decode(last_segment(url))); !name.empty()) return name;
  return "fichier";
}

std::optional<fs::path> free_download_path(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  fs::path first = folder / name;
  // symlink_status does not follow links, so a link whose target is gone still counts as taken.
  if (!fs::exists(fs::symlink_status(first, ec))) return first;
  fs::path p(name);
  std::string stem = p.stem().string(), ext = p.extension().string();
  for (int n = 1; n <= 999; ++n) {
    fs::path candidate = folder / (stem + " (" + std::to_string(n) + ")" + ext);
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
  return std::nullopt;
}

}  // namespace vesk
