#include "extensions/action_icon.h"

#include <charconv>
#include <limits>

#include "extensions/ext_files.h"
#include "extensions/manifest.h"
#include "util/files.h"
#include "util/media_types.h"

namespace vesk {

namespace {

constexpr std::size_t kMaxIconBytes = std::size_t(1) << 20;

std::optional<std::string> icon_of(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (!value.is_object()) return std::nullopt;
  std::optional<std::string> best;
  long best_score = std::numeric_limits<long>::max();
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string& key = it.key();
    long size = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), size);
    if (ec != std::errc() || end != key.data() + key.size() || key.empty() || !it->is_string()) continue;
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
  for (const char* key : {"action", "browser_action"}) {
    auto it = manifest.find(key);
    if (it == manifest.end() || !it->is_object()) continue;
    auto icon = it->find("default_icon");
    if (icon == it->end()) continue;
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
  std::string type(served_type_of(*path));
  if (!type.starts_with("image/")) return std::nullopt;
  auto file = resolve_extension_file(folder, *path);
  if (!file) return std::nullopt;
  auto bytes = read_file(*file, kMaxIconBytes);
  if (!bytes) return std::nullopt;
  return "data:" + type + ";base64," + base64(*bytes);
}

}  // namespace vesk
