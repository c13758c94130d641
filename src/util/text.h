#pragma once
// Small text helpers shared across subsystems. Texts are UTF-8.
#include <string>
#include <string_view>

namespace vesk {

std::string ascii_lower(std::string_view s);
bool starts_with_ascii_ci(std::string_view s, std::string_view prefix);

// Full Unicode lower-casing (not only A-Z). Invalid UTF-8 is replaced by
// U+FFFD first.
std::string unicode_lower(std::string_view utf8);

// Valid UTF-8, with every invalid sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// The first max_chars code points of valid UTF-8 text.
std::string first_chars(std::string_view utf8, std::size_t max_chars);

// Appends one code point in UTF-8 to anything with push_back(char) (a
// string, or a buffer that wipes what it held).
template <class Out>
void append_utf8(Out& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A name typed by the user, as stored: invalid UTF-8 replaced, trimmed of
// Unicode white space, cut to its first max_chars characters.
std::string typed_name(std::string_view raw, std::size_t max_chars);

// Every byte but the unreserved ones (letters, digits, "-._~") written as
// %XX with upper-case hex digits: one component of a path or query.
std::string percent_encode_unreserved(std::string_view bytes);

// Text for an HTML document, in element content or a quoted attribute:
// & < > " ' written as character references.
std::string html_text(std::string_view text);

// Trims ASCII white space (space, tab, CR, LF, FF, VT) from both ends.
std::string_view trim_ascii(std::string_view s);

}  // namespace vesk
