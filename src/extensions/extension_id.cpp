/*
 * Recognises extension ids in text and makes them from bytes or from a folder's path, with
 * extension_id_for_path passing the start of its hash to extension_id_from_bytes so that both give
 * the same spelling.
 */
#include "extensions/extension_id.h"

#include <sodium.h>

#include <array>

namespace vesk {

namespace {
bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
}  // namespace

bool is_extension_id(std::string_view text) {
  if (text.size() != kExtensionIdLength) return false;
  for (char c : text)
    if (c < 'a' || c > 'p') return false;
  return true;
}

std::optional<std::string> parse_extension_id(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_ascii_alnum(text[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && is_ascii_alnum(text[i])) ++i;
    // The whole run is tested, so 33 suitable letters in a row are no id, although 32 of them
    // would be.
    std::string_view run = text.substr(start, i - start);
    if (is_extension_id(run)) return std::string(run);
  }
  return std::nullopt;
}

std::string extension_id_from_bytes(std::span<const std::uint8_t, 16> bytes) {
  std::string id;
  id.reserve(kExtensionIdLength);
  for (std::uint8_t b : bytes) {
    // Each half byte is an offset from 'a': 0x3f splits into 3 and 15 and gives "dp".
    id += static_cast<char>('a' + (b >> 4));
    id += static_cast<char>('a' + (b & 0x0f));
  }
  return id;
}

std::string extension_id_for_path(std::string_view path_utf8) {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(path_utf8.data()),
                     path_utf8.size());
  return extension_id_from_bytes(std::span<const std::uint8_t, 16>(digest.data(), 16));
}

}  // namespace vesk
