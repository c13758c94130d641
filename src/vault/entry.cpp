/*
 * Trims Unicode white space from UTF-8 text, folds sites to ASCII lower case and finds entries by
 * id. Trimming moves inward over whole code points, forwards with decode_at and backwards with
 * start_before plus decode_at. The result is a view into the caller's text, which must outlive it.
 */
#include "vault/entry.h"

#include <cstddef>

namespace vesk {

namespace {

bool is_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Decodes the code point starting at i; returns its length, 0 if invalid.
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& out) {
  auto b = static_cast<unsigned char>(s[i]);
  // The top bits of the lead byte give the length: 0xC2 >> 5 is 6, so 2 bytes. A stray
  // continuation byte such as 0x80 matches nothing and gives 0.
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    auto cb = static_cast<unsigned char>(s[i + k]);
    if ((cb & 0xC0) != 0x80) return 0;
    c = (c << 6) | (cb & 0x3F);
  }
  out = c;
  return n;
}

// Start of the code point that ends just before `end`.
std::size_t start_before(std::string_view s, std::size_t end) {
  // Needs end >= 1. Steps back over at most three continuation bytes.
  std::size_t i = end - 1;
  while (i > 0 && end - i < 4 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace

std::string_view trim_text(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t c = 0;
    std::size_t n = decode_at(text, begin, c);
    if (n == 0 || !is_space(c)) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t at = start_before(text, end);
    char32_t c = 0;
    std::size_t n = decode_at(text, at, c);
    // The decoded sequence must reach exactly to end: in a space followed by a stray 0x80, the
    // space is one byte of two, so trimming stops.
    if (n == 0 || at + n != end || !is_space(c)) break;
    end = at;
  }
  return text.substr(begin, end - begin);
}

std::string normalize_site(std::string_view site) {
  std::string out(trim_text(site));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

const Entry* find_entry(const std::vector<Entry>& entries, std::uint64_t id) {
  for (const auto& e : entries)
    if (e.id == id) return &e;
  return nullptr;
}

}  // namespace vesk
