/*
 * Builds new strings byte by byte or code point by code point for lower-casing, UTF-8 repair,
 * escaping, trimming and cutting. Repair comes first wherever later work relies on well-formed
 * UTF-8: unicode_lower repairs before calling libunistring, and typed_name before it trims and
 * cuts. The functions share no state.
 */
#include "util/text.h"

#include <unicase.h>
#include <unistr.h>

#include <cstdlib>

#include "util/white_space.h"

namespace vesk {

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so they pass through unchanged.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool starts_with_ascii_ci(std::string_view s, std::string_view prefix) {
  // The size test comes first, so a text shorter than the prefix is simply no match.
  return s.size() >= prefix.size() && ascii_lower(s.substr(0, prefix.size())) == ascii_lower(prefix);
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    ucs4_t uc;
    int n = u8_mbtoucr(&uc, p, static_cast<size_t>(end - p));
    if (n <= 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so decoding picks up again at the next good character. A
      // character cut short after two of its three bytes therefore gives two U+FFFD.
      ++p;
      continue;
    }
    out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
    p += n;
  }
  return out;
}

std::string unicode_lower(std::string_view utf8) {
  std::string valid = to_valid_utf8(utf8);
  size_t len = 0;
  uint8_t* lowered = u8_tolower(reinterpret_cast<const uint8_t*>(valid.data()), valid.size(),
                                nullptr, nullptr, nullptr, &len);
  // Without a result from libunistring only A-Z are lowered, but the text is still valid UTF-8.
  if (!lowered) return ascii_lower(valid);
  std::string out(reinterpret_cast<const char*>(lowered), len);
  // With no buffer passed in, u8_tolower allocates the result with malloc, and it is ours to free.
  std::free(lowered);
  return out;
}

std::string percent_encode_unreserved(std::string_view bytes) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High half first: "é" is the bytes C3 A9 and becomes "%C3%A9".
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string_view trim_ascii(std::string_view s) {
  constexpr std::string_view ws = " \t\r\n\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

std::string first_chars(std::string_view s, std::size_t max_chars) {
  std::size_t i = 0, chars = 0;
  while (i < s.size() && chars < max_chars) {
    // Takes the lead byte, then its continuation bytes (10xxxxxx), so a cut never splits a
    // character: "éa" cut to 1 keeps both bytes of "é".
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xc0) == 0x80) ++i;
    ++chars;
  }
  return std::string(s.substr(0, i));
}

std::string typed_name(std::string_view raw, std::size_t max_chars) {
  // Trimming before cutting keeps leading spaces from using up the limit. The cut may still leave
  // a space at the end: "ab cd" cut to 3 gives "ab ".
  std::string valid = to_valid_utf8(raw);
  return first_chars(trim_white_space(valid), max_chars);
}

}  // namespace vesk
