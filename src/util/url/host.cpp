/*
 * Turns the host text of an address into one canonical form, so that different spellings of the
 * same host compare equal. parse_host picks the path: brackets mean IPv6, a non-special scheme
 * keeps an opaque host, and anything else is percent-decoded, converted to ASCII, and then read as
 * IPv4 if its last label is a number. IP addresses are parsed to numbers and written back out,
 * which is what removes the differences in spelling. Parsers return nothing on bad input, and
 * parse_host turns that into a message.
 */
#include "util/url/host.h"

#include <vector>

#include "util/url/idna.h"
#include "util/url/percent_encode.h"

namespace vesk::url {
namespace {

bool is_forbidden_host_byte(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Domains refuse "%" as well: they are checked after percent-decoding, so one still there was
// itself encoded or is a stray.
bool is_forbidden_domain_byte(unsigned char c) {
  return is_forbidden_host_byte(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Gives at least one part, even for empty input, so callers may use back() unchecked. "a." gives
// "a" and an empty part.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

// One part of an IPv4 address: decimal, 0x-hexadecimal or 0-octal. Values
// above 2^32 are reported as 2^32 so that they fail the range checks
// without overflowing.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // Only a bare "0x" gets here, and it counts as zero.
  if (input.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : input) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = unsigned(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = unsigned(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = unsigned(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    if (digit >= radix) return std::nullopt;
    value = value * radix + digit;
    if (value > (std::uint64_t(1) << 32)) value = std::uint64_t(1) << 32;
  }
  return value;
}

// "%" is not among the refused bytes, so a host that already holds escapes is accepted without
// being decoded.
Result<Host> parse_opaque_host(std::string_view input) {
  for (char c : input)
    if (is_forbidden_host_byte(static_cast<unsigned char>(c)))
      return fail("hôte invalide : caractère interdit");
  return Host{HostKind::Opaque, percent_encode(input, EncodeSet::C0Control)};
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
  auto parts = split_dots(domain);
  // One trailing dot is allowed: "1.2.3.4." is judged by its "4".
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  // All digits count even when they are not a valid number. "09" fails as octal, but must still
  // send the name to parse_ipv4 to be refused, not pass as a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  auto parts = split_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  // Every number but the last stands for exactly one byte.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The last number fills all the bytes left: below 2^24 after one other number, below 256 after
  // three.
  if (numbers.back() >= (std::uint64_t(1) << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t ipv4 = numbers.back();
  // "127.1" becomes 127 << 24 plus 1, which is 127.0.0.1.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

// Pieces are stored from the left as they are read. compress remembers the index just after a
// "::", or -1 when there is none, and the pieces read after it are moved to the right end once the
// input is used up.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  int piece_index = 0;
  int compress = -1;
  std::size_t p = 0;
  const std::size_t n = input.size();
  auto at = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : -1; };
  auto is_digit = [](int c) { return c >= '0' && c <= '9'; };
  auto hex = [](int c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };

  // A leading colon is only valid as part of "::", which stands for at least one zero piece, hence
  // the step of piece_index.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (at(p) != -1) {
    if (piece_index == 8) return std::nullopt;
    if (at(p) == ':') {
      // A second "::" would leave the number of zeros in each gap undecided.
      if (compress != -1) return std::nullopt;
      ++p;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && hex(at(p)) >= 0) {
      value = value * 16 + unsigned(hex(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) return std::nullopt;
      // The digits just read as hexadecimal belong to the first decimal number, so go back and
      // read them again.
      p -= std::size_t(length);
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (!is_digit(at(p))) return std::nullopt;
        while (is_digit(at(p))) {
          int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            // A leading zero is refused here ("01"), unlike in parse_ipv4, where it means octal.
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Two numbers share a piece: 192 then 168 gives 192 * 256 + 168, or 0xC0A8.
        address[std::size_t(piece_index)] =
            std::uint16_t(address[std::size_t(piece_index)] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon at the end is an error. "1::" passes, since its first colon is followed by
      // another.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[std::size_t(piece_index)] = std::uint16_t(value);
    ++piece_index;
  }
  if (compress != -1) {
    // For "1::2:3" compress is 2 and swaps is 2: pieces 3 and 2 trade places with the zeros at 7
    // and 6, giving 1:0:0:0:0:0:2:3.
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[std::size_t(piece_index)], address[std::size_t(compress + swaps - 1)]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int i = 3; i >= 0; --i) {
    out += std::to_string((address >> (8 * i)) & 0xFF);
    if (i != 0) out.push_back('.');
  }
  return out;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is written as "::".
  int compress = -1;
  // Starting at 1 leaves a lone zero piece written as "0"; the strict comparison below keeps the
  // first of two equal runs.
  int best = 1;
  for (int i = 0; i < 8;) {
    if (address[std::size_t(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[std::size_t(j)] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[std::size_t(i)] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // After an earlier piece one colon is already written, so only the second is added; at the
      // start both are needed.
      out += (i == 0) ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::uint16_t v = address[std::size_t(i)];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      unsigned d = (v >> shift) & 0xF;
      // Leading zeros are dropped but the last digit is kept: 0x00a0 gives "a0" and 0 gives "0".
      if (d != 0 || started || shift == 0) {
        out.push_back(kHex[d]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

Result<Host> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return fail("adresse IPv6 invalide");
    auto v6 = parse_ipv6(input.substr(1, input.size() - 2));
    if (!v6) return fail("adresse IPv6 invalide");
    return Host{HostKind::Ipv6, serialize_ipv6(*v6)};
  }
  if (is_opaque) return parse_opaque_host(input);
  if (input.empty()) return fail("hôte manquant");
  // Decoding comes before the ASCII conversion, so that escaped letters are converted like typed
  // ones.
  std::string domain = percent_decode(input);
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return fail(ascii.error());
  if (ascii->empty()) return fail("hôte vide");
  // Checked only now because decoding can bring in forbidden bytes: "a%2Fb" has become "a/b".
  for (char c : *ascii)
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c)))
      return fail("hôte invalide : caractère interdit");
  if (ends_in_a_number(*ascii)) {
    auto v4 = parse_ipv4(*ascii);
    if (!v4) return fail("adresse IPv4 invalide");
    return Host{HostKind::Ipv4, serialize_ipv4(*v4)};
  }
  return Host{HostKind::Domain, std::move(*ascii)};
}

}  // namespace vesk::url
