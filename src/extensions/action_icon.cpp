/*
 * Picks an extension's button icon and turns it into a data: address, and checks the icons and
 * badge colours set at run time. A manifest goes through action_icon_path to a relative path,
 * which then follows the same route as a path named at run time: choice, type check, lookup in the
 * folder, capped read, base64. Each step that fails ends in an empty result instead of an error.
 */
#include "extensions/action_icon.h"

#include <cctype>
#include <charconv>
#include <limits>

#include "extensions/ext_files.h"
#include "extensions/manifest.h"
#include "util/files.h"
#include "util/media_types.h"

namespace vesk {

namespace {

constexpr std::size_t kMaxIconBytes = std::size_t(1) << 20;

// Takes either a single path or an object of sizes to paths, and returns the path with the lowest
// score.
std::optional<std::string> icon_of(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (!value.is_object()) return std::nullopt;
  std::optional<std::string> best;
  long best_score = std::numeric_limits<long>::max();
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string& key = it.key();
    long size = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), size);
    // The whole key must be a number, so "32px" is skipped, as is a size whose value is not a
    // string.
    if (ec != std::errc() || end != key.data() + key.size() || key.empty() || !it->is_string()) continue;
    // Each missing pixel costs four times an extra one, since enlarging blurs: 16 scores 64, 32
    // scores 0, 48 scores 16 and 128 scores 96. So 48 beats 16, but 16 beats 128. On a tie, such
    // as 24 and 64 at 32 each, the first one met stays.
    long score = size < 32 ? 128 - 4 * size : size - 32;
    if (score < best_score) {
      best_score = score;
      best = it->get<std::string>();
    }
  }
  return best;
}

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes fill 24 bits, read back as four 6-bit digits; missing bytes count as zero and
    // their digits become "=", so "M" gives "TQ==".
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

}  // namespace

std::optional<std::string> action_icon_path(const Json& manifest) {
  if (!manifest.is_object()) return std::nullopt;
  for (const char* key : {"action", "browser_action", "page_action"}) {
    auto it = manifest.find(key);
    if (it == manifest.end() || !it->is_object()) continue;
    auto icon = it->find("default_icon");
    if (icon == it->end()) continue;
    // A key without a usable icon does not end the search; the next key, and at last "icons",
    // still gets its turn.
    if (auto path = icon_of(*icon)) return path;
  }
  auto icons = manifest.find("icons");
  if (icons != manifest.end())
    if (auto path = icon_of(*icons)) return path;
  return std::nullopt;
}

std::optional<std::string> action_icon_data_url(const fs::path& folder) {
  auto manifest = read_manifest(folder / "manifest.json");
  if (!manifest) return std::nullopt;
  auto path = action_icon_path(*manifest);
  if (!path) return std::nullopt;
  // The path converts to a JSON string, which icon_of hands back unchanged.
  return icon_file_data_url(folder, *path);
}

std::optional<std::string> icon_file_data_url(const fs::path& folder, const Json& path) {
  auto chosen = icon_of(path);
  if (!chosen) return std::nullopt;
  // The type is judged from the path alone, before the disk is touched.
  std::string type(served_type_of(*chosen));
  if (!type.starts_with("image/")) return std::nullopt;
  auto file = resolve_extension_file(folder, *chosen);
  if (!file) return std::nullopt;
  auto bytes = read_file(*file, kMaxIconBytes);
  if (!bytes) return std::nullopt;
  return "data:" + type + ";base64," + base64(*bytes);
}

bool is_icon_data_url(std::string_view url) {
  constexpr std::string_view kPrefix = "data:image/png;base64,";
  if (!url.starts_with(kPrefix) || url.size() > kMaxIconBytes * 2) return false;
  // Only the characters are checked here; nothing is decoded.
  for (char c : url.substr(kPrefix.size()))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') return false;
  return true;
}

std::optional<std::string> badge_color(const Json& color) {
  auto hex = [](int v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    return std::string{kDigits[(v >> 4) & 15], kDigits[v & 15]};
  };
  // [255, 0, 0, 128] becomes "#ff000080"; a fraction or a value outside 0 to 255 rejects the whole
  // colour.
  if (color.is_array() && color.size() == 4) {
    std::string out = "#";
    for (const Json& v : color) {
      if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() > 255) return std::nullopt;
      out += hex(v.get<int>());
    }
    return out;
  }
  if (!color.is_string()) return std::nullopt;
  std::string text = color.get<std::string>();
  // The lengths count the "#": 3, 6 or 8 digits.
  if (text.starts_with('#') && (text.size() == 4 || text.size() == 7 || text.size() == 9)) {
    for (char c : text.substr(1))
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    std::string out = "#";
    if (text.size() == 4) {
      for (char c : text.substr(1)) out += std::string(2, static_cast<char>(std::tolower(c)));
    } else {
      for (char c : text.substr(1)) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Seven characters mean no alpha was given, so the colour is made opaque: "#F0a" becomes
    // "#ff00aa", then "#ff00aaff".
    if (out.size() == 7) out += "ff";
    return out;
  }
  // A colour name ("red"): letters only, as CSS names are.
  if (text.empty() || text.size() > 24) return std::nullopt;
  for (char c : text)
    if (!std::isalpha(static_cast<unsigned char>(c))) return std::nullopt;
  return text;
}

}  // namespace vesk
