#pragma once
// Percent-encoding as web addresses use it. Everything here works on bytes:
// a byte that is not valid UTF-8 is carried through (as %XX) rather than
// replaced, so an address written in a legacy encoding keeps its meaning.
#include <string>
#include <string_view>

namespace vesk::url {

// The encode sets of the URL rules, each a superset of the one before it
// (except Fragment and Query, which both extend C0Control).
enum class EncodeSet {
  C0Control,     // C0 controls and every byte above '~'
  Fragment,      // C0Control + space " < > `
  Query,         // C0Control + space " # < >
  SpecialQuery,  // Query + '
  Path,          // Query + ? ` { }
  Userinfo,      // Path + / : ; = @ [ \ ] ^ |
  Component,     // Userinfo + $ % & + ,
  Form,          // Component + ! ' ( ) ~  (application/x-www-form-urlencoded)
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends bytes to out, each byte of the set written as "%XX" (upper-case).
void percent_encode_into(std::string& out, std::string_view bytes, EncodeSet set);
std::string percent_encode(std::string_view bytes, EncodeSet set);

// "%XX" with two hexadecimal digits becomes that byte; anything else
// (a lone "%", "%G1") is kept as it stands.
std::string percent_decode(std::string_view text);

// application/x-www-form-urlencoded: UTF-8 bytes, ASCII letters, digits and
// * - . _ unchanged, space as "+", every other byte as %XX.
std::string form_encode(std::string_view bytes);

// The reverse for one name or value: "+" is a space, then percent-decoding.
std::string form_decode(std::string_view text);

bool is_ascii_hex_digit(char c);

}  // namespace vesk::url
