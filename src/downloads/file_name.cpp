#include "downloads/file_name.h"

#include <array>
#include <filesystem>

#include "util/file_names.h"
#include "util/text.h"

namespace vesk {

namespace {

constexpr std::size_t kMaxNameBytes = 200;

// Device names that Windows refuses as file names, with or without an
// extension; a file carried to such a system keeps a usable name.
bool is_reserved_name(std::string_view name) {
  std::string stem = ascii_lower(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static constexpr std::array<std::string_view, 4> kPlain = {"con", "prn", "aux", "nul"};
  for (auto r : kPlain)
    if (stem == r) return true;
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' &&
         stem[3] <= '9';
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

std::string plain_file_name(std::string_view text) {
  if (auto cut = text.find_last_of("/\\"); cut != std::string_view::npos) text.remove_prefix(cut + 1);
  std::string name;
  for (char c : to_valid_utf8(text))
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
  name = std::string(trim_ascii(name));
  // A leading dot hides the file; trailing dots and spaces are dropped by
  // some systems, which would then name another file.
  while (!name.empty() && name.front() == '.') name.erase(0, 1);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  if (name.size() > kMaxNameBytes) {
    // Keep the extension; cut the stem on a character boundary.
    std::string ext = std::filesystem::path(name).extension().string();
    if (ext.size() > 16) ext.clear();
    std::size_t keep = kMaxNameBytes - ext.size();
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name = name.substr(0, keep) + ext;
  }
  if (!name.empty() && is_reserved_name(name)) name = "_" + name;
  return is_safe_name(name) ? name : std::string();
}

std::string download_file_name(std::string_view url, std::string_view suggested) {
  if (std::string name = plain_file_name(suggested); !name.empty()) return name;
  if (std::string name = plain_file_name(percent_decode(last_segment(url))); !name.empty()) return name;
  return "fichier";
}

}  // namespace vesk
