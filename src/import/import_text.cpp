/*
 * Decodes the raw bytes of a file into UTF-8 text with no NUL and no leading mark, or refuses the
 * whole file with one error. The first two bytes choose the route: after a UTF-16 mark the units
 * are converted, and anything else must already be valid UTF-8 and is copied.
 */
#include "import/import_text.h"

#include <cstdint>

#include "import/import_texts.h"
#include "util/text.h"

namespace vesk {

namespace {

auto refused() { return fail(std::string(import_text::kUnreadable) + std::string(import_text::kUnknownEncoding)); }


// UTF-16 after its mark; none when cut in the middle of a unit or holding a
// lone surrogate.
Result<std::string> from_utf16(std::string_view b, bool little_endian) {
  if (b.size() % 2 != 0) return refused();
  std::string out;
  // Enough for the worst case: a two-byte unit becomes at most three bytes, and a four-byte pair
  // becomes four.
  out.reserve(b.size() + b.size() / 2);
  auto unit = [&](std::size_t i) -> char32_t {
    auto lo = static_cast<unsigned char>(b[little_endian ? i : i + 1]);
    auto hi = static_cast<unsigned char>(b[little_endian ? i + 1 : i]);
    return static_cast<char32_t>(hi << 8 | lo);
  };
  for (std::size_t i = 0; i < b.size(); i += 2) {
    char32_t u = unit(i);
    if (u >= 0xDC00 && u <= 0xDFFF) return refused();
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 2 >= b.size()) return refused();
      char32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return refused();
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    append_utf8(out, u);
  }
  return out;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      // The narrowed ranges refuse overlong forms after E0 and F0, and values past U+10FFFF after
      // F4.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // The sequence would run past the end, so the reads below stay in range.
    if (s.size() - i <= n) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if (k == 1 ? (d < lo || d > hi) : (d < 0x80 || d > 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

Result<std::string> decode_import_bytes(std::string_view bytes) {
  std::string text;
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    auto decoded = from_utf16(bytes.substr(2), bytes[0] == '\xFF');
    if (!decoded) return decoded;
    text = std::move(*decoded);
  } else {
    if (!is_valid_utf8(bytes)) return refused();
    text.assign(bytes);
  }
  // ASCII text in UTF-16 without a mark is valid UTF-8 full of NULs, and is refused here.
  if (text.find('\0') != std::string::npos) return refused();
  std::size_t start = 0;
  while (std::string_view(text).substr(start).starts_with("\xEF\xBB\xBF")) start += 3;
  text.erase(0, start);
  return text;
}

}  // namespace vesk
