/*
 * Encodes and decodes bytes as %XX, driven by one table built at compile time. Each encoder asks
 * in_encode_set() about a byte and either copies it or hands it to append_escape(); the decoders
 * go the other way through hex_value(). The form variants add the exchange of space and "+" on
 * top. Nothing here fails: malformed escapes are copied through.
 */
#include "util/url/percent_encode.h"

#include <array>
#include <cstdint>

namespace vesk::url {
namespace {

using Table = std::array<std::uint8_t, 256>;

// The eight sets fill the eight bits of a table entry exactly; a ninth would need a wider entry
// type.
constexpr std::uint8_t bit(EncodeSet set) { return std::uint8_t(1u << static_cast<unsigned>(set)); }

// One table for all sets: bit n of entry b says whether byte b is in set n.
constexpr Table make_table() {
  Table t{};
  auto add = [&t](EncodeSet set, std::string_view chars) {
    for (char c : chars) t[static_cast<unsigned char>(c)] |= bit(set);
  };
  for (unsigned b = 0; b < 256; ++b) {
    if (b < 0x20 || b > 0x7E) {
      for (unsigned s = 0; s <= static_cast<unsigned>(EncodeSet::Form); ++s)
        t[b] |= std::uint8_t(1u << s);
    }
  }
  add(EncodeSet::Fragment, " \"<>`");
  // From here each string holds just what its set adds, and the loops below also give it to the
  // larger sets.
  constexpr std::string_view query = " \"#<>";
  constexpr std::string_view path = "?`{}";
  constexpr std::string_view userinfo = "/:;=@[\\]^|";
  constexpr std::string_view component = "$%&+,";
  constexpr std::string_view form = "!'()~";
  for (auto s : {EncodeSet::Query, EncodeSet::SpecialQuery, EncodeSet::Path, EncodeSet::Userinfo,
                 EncodeSet::Component, EncodeSet::Form})
    add(s, query);
  // The apostrophe is not passed on to Path, Userinfo or Component; Form gets it from its own
  // string.
  add(EncodeSet::SpecialQuery, "'");
  for (auto s : {EncodeSet::Path, EncodeSet::Userinfo, EncodeSet::Component, EncodeSet::Form})
    add(s, path);
  for (auto s : {EncodeSet::Userinfo, EncodeSet::Component, EncodeSet::Form}) add(s, userinfo);
  // '%' enters only with Component and Form. The other sets leave existing escapes alone, so "%20"
  // stays "%20" in a path but becomes "%2520" in form data.
  for (auto s : {EncodeSet::Component, EncodeSet::Form}) add(s, component);
  add(EncodeSet::Form, form);
  return t;
}

constexpr Table kTable = make_table();
constexpr char kHex[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_escape(std::string& out, unsigned char b) {
  out.push_back('%');
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 15]);
}

}  // namespace

bool is_ascii_hex_digit(char c) { return hex_value(c) >= 0; }

bool in_encode_set(unsigned char byte, EncodeSet set) { return (kTable[byte] & bit(set)) != 0; }

void percent_encode_into(std::string& out, std::string_view bytes, EncodeSet set) {
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (in_encode_set(b, set)) {
      append_escape(out, b);
    } else {
      out.push_back(c);
    }
  }
}

std::string percent_encode(std::string_view bytes, EncodeSet set) {
  std::string out;
  out.reserve(bytes.size());
  percent_encode_into(out, bytes, set);
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%4" is copied as it is. Decoded bytes
    // are not scanned again: "%2541" gives "%41", not "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string form_encode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    // Has to come before the table lookup, since space is in the Form set and would be written as
    // "%20".
    if (c == ' ') {
      out.push_back('+');
    } else if (in_encode_set(b, EncodeSet::Form)) {
      append_escape(out, b);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string form_decode(std::string_view text) {
  std::string spaced(text);
  // "+" is replaced before decoding, so an escaped plus survives: "a+b%2Bc" gives "a b+c".
  for (char& c : spaced)
    if (c == '+') c = ' ';
  return percent_decode(spaced);
}

}  // namespace vesk::url
