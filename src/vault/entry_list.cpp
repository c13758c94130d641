/*
 * Writes the entry list as compact JSON into a Secret, and parses such text back with a strict
 * hand-written reader. The writer adds up an upper bound for the size, reserves it once and then
 * appends each entry. Reader moves one cursor, i_, over a view of the text; its parsing methods
 * return false at the first error, and that result travels up to read_entry_list, which drops the
 * partial list and returns a single error text. Strings are decoded into Secret buffers, and only
 * the site is then copied into an ordinary string.
 */
#include "vault/entry_list.h"

#include <charconv>
#include <string>

#include "vault/vault_texts.h"
#include "util/text.h"

namespace vesk {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_u_escape(Secret& out, unsigned v) {
  out.append("\\u");
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(v >> shift) & 0xF]);
}

void append_decimal(Secret& out, std::uint64_t v) {
  // The largest 64-bit value has 20 digits, so to_chars always has room and its error code needs
  // no check.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// An upper bound for append_json_string without for_script. It starts at 2 for the quotes and
// counts 6 for every control character, though a newline, for example, takes only 2.
std::size_t escaped_size(std::string_view s) {
  std::size_t n = 2;
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    n += (b == '"' || b == '\\') ? 2 : b < 0x20 ? 6 : 1;
  }
  return n;
}

// Strict JSON over bytes we own; every decoded string lands in a Secret.
class Reader {
 public:
  // Keeps only a view, so the text must stay alive and unchanged while the reader is in use.
  explicit Reader(std::string_view text) : s_(text) {}

  bool entries(std::vector<Entry>& out) {
    space();
    if (!eat('[')) return false;
    space();
    if (eat(']')) return finish();
    while (true) {
      space();
      Entry e;
      if (peek('{')) {
        if (!object_entry(e)) return false;
      } else if (peek('[')) {
        if (!array_entry(e)) return false;
      } else {
        return false;
      }
      // Ids are not compared between entries, so a list with a repeated id is accepted as it
      // stands.
      out.push_back(std::move(e));
      space();
      if (eat(']')) return finish();
      // After a comma the loop demands another entry, so a trailing comma before the closing
      // bracket is an error.
      if (!eat(',')) return false;
    }
  }

 private:
  // Bounds the recursion of skip_value, so that deeply nested input cannot exhaust the stack.
  static constexpr int kMaxDepth = 64;

  bool finish() {
    space();
    // Anything but white space after the list makes the whole read fail.
    return i_ == s_.size();
  }
  void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
  bool eat(char c) {
    if (!peek(c)) return false;
    ++i_;
    return true;
  }

  bool object_entry(Entry& e) {
    ++i_;  // '{'
    // These flags refuse a repeated key and, at the end, an object that lacks one of the four.
    bool have_id = false, have_site = false, have_user = false, have_pass = false;
    space();
    if (eat('}')) return false;  // no keys at all
    Secret key;
    while (true) {
      space();
      // string() appends to its target, so without this wipe a second key would be read as
      // "idsite" instead of "site".
      key.wipe();
      if (!string(key)) return false;
      space();
      if (!eat(':')) return false;
      space();
      std::string_view k = key.view();
      if (k == "id") {
        if (have_id || !id(e.id)) return false;
        have_id = true;
      } else if (k == "site") {
        Secret site;
        if (have_site || !string(site)) return false;
        e.site.assign(site.view());
        have_site = true;
      } else if (k == "user") {
        if (have_user || !string(e.user)) return false;
        have_user = true;
      } else if (k == "pass") {
        if (have_pass || !string(e.pass)) return false;
        have_pass = true;
      } else if (!skip_value(1)) {
        return false;
      }
      space();
      if (eat('}')) break;
      if (!eat(',')) return false;
    }
    return have_id && have_site && have_user && have_pass;
  }

  bool array_entry(Entry& e) {
    ++i_;  // '['
    Secret site;
    space();
    // The order is fixed: id, site, user, pass. A missing field fails at the comma check, a fifth
    // one at the closing bracket.
    if (!id(e.id)) return false;
    for (int field = 0; field < 3; ++field) {
      space();
      if (!eat(',')) return false;
      space();
      Secret& target = field == 0 ? site : field == 1 ? e.user : e.pass;
      if (!string(target)) return false;
    }
    e.site.assign(site.view());
    space();
    return eat(']');
  }

  // A non-negative integer that fits 64 bits; fractions and exponents are not
  // integers even when their value is.
  bool id(std::uint64_t& out) {
    std::size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    std::size_t len = i_ - start;
    // A lone 0 is accepted; 007 is refused, as JSON allows no leading zeros.
    if (len == 0 || (len > 1 && s_[start] == '0')) return false;
    if (i_ < s_.size() && (s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E')) return false;
    // from_chars reports overflow: 18446744073709551615 passes, one more is refused.
    auto r = std::from_chars(s_.data() + start, s_.data() + i_, out);
    return r.ec == std::errc{} && r.ptr == s_.data() + i_;
  }

  // Reads exactly four hex digits in either case, so 00e9 gives 0xE9. The cursor never passes the
  // end of the text, so the subtraction below cannot wrap.
  bool hex4(unsigned& v) {
    if (s_.size() - i_ < 4) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s_[i_++];
      unsigned d = (c >= '0' && c <= '9') ? unsigned(c - '0')
                 : (c >= 'a' && c <= 'f') ? unsigned(c - 'a' + 10)
                 : (c >= 'A' && c <= 'F') ? unsigned(c - 'A' + 10) : 16u;
      if (d == 16) return false;
      v = (v << 4) | d;
    }
    return true;
  }



  // Length of the well-formed UTF-8 sequence at i_ (no overlongs, no
  // surrogates, nothing past U+10FFFF), 0 when it is not one.
  std::size_t utf8_length() const {
    // Does no bounds check itself: the caller guarantees that i_ is inside the text, and the later
    // bytes are read only after the length check.
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s_[i_ + k]); };
    unsigned char b = at(0);
    std::size_t n;
    // The range allowed for the second byte, narrowed for four lead bytes. After 0xED it ends at
    // 0x9F, because ED A0 80 would encode the surrogate U+D800.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) n = 2;
    else if (b >= 0xE0 && b <= 0xEF) { n = 3; if (b == 0xE0) lo = 0xA0; if (b == 0xED) hi = 0x9F; }
    else if (b >= 0xF0 && b <= 0xF4) { n = 4; if (b == 0xF0) lo = 0x90; if (b == 0xF4) hi = 0x8F; }
    else return 0;
    if (s_.size() - i_ < n) return 0;
    if (at(1) < lo || at(1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
      if ((at(k) & 0xC0) != 0x80) return 0;
    return n;
  }

  // Appends the decoded text to out without emptying it first, and may leave part of it there on
  // failure. Raw control characters and malformed UTF-8 are refused.
  bool string(Secret& out) {
    if (!eat('"')) return false;
    while (i_ < s_.size()) {
      auto b = static_cast<unsigned char>(s_[i_]);
      if (b == '"') {
        ++i_;
        return true;
      }
      if (b < 0x20) return false;
      if (b >= 0x80) {
        std::size_t n = utf8_length();
        if (n == 0) return false;
        out.append(s_.substr(i_, n));
        i_ += n;
        continue;
      }
      ++i_;
      if (b != '\\') {
        out.push_back(static_cast<char>(b));
        continue;
      }
      if (i_ >= s_.size()) return false;
      char e = s_[i_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          unsigned v = 0;
          if (!hex4(v)) return false;
          char32_t c = v;
          if (v >= 0xDC00 && v <= 0xDFFF) return false;  // lone low surrogate
          if (v >= 0xD800 && v <= 0xDBFF) {
            unsigned lo = 0;
            if (!eat('\\') || !eat('u') || !hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return false;
            // Joins a surrogate pair: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
          }
          append_utf8(out, c);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  // Checks the JSON number form without computing a value: -0.5e+3 passes, while 01 and 1. fail.
  // It is also the last resort of skip_value, so an unexpected character fails here for lack of
  // digits.
  bool skip_number() {
    eat('-');
    std::size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    if (i_ == start || (i_ - start > 1 && s_[start] == '0')) return false;
    if (eat('.')) {
      std::size_t f = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      if (i_ == f) return false;
    }
    if (peek('e') || peek('E')) {
      ++i_;
      if (!eat('+')) eat('-');
      std::size_t x = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      if (i_ == x) return false;
    }
    return true;
  }

  bool literal(std::string_view word) {
    // Only the word itself is matched; in "truex" the x is caught by the caller, which then
    // expects a comma or a closing bracket.
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  // Skips one value of an unknown key; it may hold anything, secrets too, so
  // its strings are decoded into a wiped scratch buffer.
  bool skip_value(int depth) {
    // object_entry starts at depth 1, so values nested deeper than 64 levels are refused.
    if (depth > kMaxDepth || i_ >= s_.size()) return false;
    char c = s_[i_];
    if (c == '"') {
      Secret scratch;
      return string(scratch);
    }
    if (c == '{' || c == '[') {
      char close = c == '{' ? '}' : ']';
      ++i_;
      space();
      if (eat(close)) return true;
      while (true) {
        // Objects and arrays share this loop; an object only adds a key and a colon before each
        // value. Repeated keys are not checked inside skipped values.
        space();
        if (c == '{') {
          Secret key;
          if (!string(key)) return false;
          space();
          if (!eat(':')) return false;
          space();
        }
        if (!skip_value(depth + 1)) return false;
        space();
        if (eat(close)) return true;
        if (!eat(',')) return false;
      }
    }
    if (c == 't') return literal("true");
    if (c == 'f') return literal("false");
    if (c == 'n') return literal("null");
    return skip_number();
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

// Bytes from 0x80 up are copied without checking that they form valid UTF-8. The text must not be
// a view into out, whose buffer may move while it grows.
void append_json_string(Secret& out, std::string_view text, bool for_script) {
  out.push_back('"');
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    switch (b) {
      case '"': out.append("\\\""); continue;
      case '\\': out.append("\\\\"); continue;
      case '\b': out.append("\\b"); continue;
      case '\f': out.append("\\f"); continue;
      case '\n': out.append("\\n"); continue;
      case '\r': out.append("\\r"); continue;
      case '\t': out.append("\\t"); continue;
      default: break;
    }
    if (b < 0x20) {
      append_u_escape(out, b);
    } else if (for_script && b == '<') {
      append_u_escape(out, b);
    } else if (for_script && b == 0xE2 && i + 2 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8. The escape replaces all three bytes,
      // so the index skips two more besides the loop's own step.
      append_u_escape(out, static_cast<unsigned char>(text[i + 2]) == 0xA8 ? 0x2028 : 0x2029);
      i += 2;
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  out.push_back('"');
}

Secret write_entry_list(const std::vector<Entry>& entries) {
  // Sized up front so the buffer never grows (growing would be safe, since
  // old blocks are wiped, but there is no need to copy secrets around).
  std::size_t total = 2;
  // Keys, punctuation and the separating comma take 32 bytes per entry, within the 40 allowed; 20
  // is the longest id. A new field in the output must be added to this sum.
  for (const auto& e : entries)
    total += 40 + 20 + escaped_size(e.site) + escaped_size(e.user.view()) + escaped_size(e.pass.view());
  Secret out;
  out.reserve(total);
  out.push_back('[');
  bool first = true;
  for (const auto& e : entries) {
    if (!first) out.push_back(',');
    first = false;
    out.append("{\"id\":");
    append_decimal(out, e.id);
    out.append(",\"site\":");
    append_json_string(out, e.site);
    out.append(",\"user\":");
    append_json_string(out, e.user.view());
    out.append(",\"pass\":");
    append_json_string(out, e.pass.view());
    out.push_back('}');
  }
  out.push_back(']');
  return out;
}

Result<std::vector<Entry>> read_entry_list(std::string_view text) {
  std::vector<Entry> out;
  Reader reader(text);
  if (!reader.entries(out)) return fail(std::string(vault_text::kUnreadable));
  return out;
}

}  // namespace vesk
