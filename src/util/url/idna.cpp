/*
 * Lowers plain ASCII names directly and hands the others to ICU: those with non-ASCII letters or
 * an "xn--" label. The direct path checks no characters, so a caller such as parse_host must look
 * for forbidden bytes in the result itself. Failures come back as a message.
 */
#include "util/url/idna.h"

#include <unicode/uidna.h>

#include <cstdint>

namespace vesk::url {
namespace {

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// An "xn--" label is ASCII already, but its encoded content still has to be checked by ICU. The
// prefix counts in any label and any letter case.
bool has_ace_label(std::string_view s) {
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t end = s.find('.', start);
    if (end == std::string_view::npos) end = s.size();
    std::string_view label = s.substr(start, end - start);
    if (label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
        label[2] == '-' && label[3] == '-')
      return true;
    start = end + 1;
  }
  return false;
}

// Opened once; ICU allows concurrent use of one const UIDNA.
const UIDNA* uts46() {
  static const UIDNA* idna = [] {
    UErrorCode err = U_ZERO_ERROR;
    return uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &err);
  }();
  return idna;
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
  if (is_ascii(domain) && !has_ace_label(domain)) {
    std::string out(domain);
    for (char& c : out) c = ascii_lower(c);
    return out;
  }
  // Keeps the lengths within ICU's int32_t: 2^24 * 4 + 64 is well below 2^31.
  if (domain.size() > (std::size_t(1) << 24)) return fail("nom d'hôte trop long");
  if (!uts46()) return fail("conversion des noms d'hôte indisponible");
  std::string out(domain.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = uidna_nameToASCII_UTF8(uts46(), domain.data(), int32_t(domain.size()), out.data(),
                                     int32_t(out.size()), &info, &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    // On overflow n is the length needed. err must be reset before the second call, since ICU
    // functions do nothing when handed a failure code.
    out.assign(std::size_t(n), '\0');
    err = U_ZERO_ERROR;
    info = UIDNA_INFO_INITIALIZER;
    n = uidna_nameToASCII_UTF8(uts46(), domain.data(), int32_t(domain.size()), out.data(),
                               int32_t(out.size()), &info, &err);
  }
  // Empty or long labels and misplaced hyphens are allowed in web addresses.
  constexpr uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                               UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                               UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  // info.errors needs its own test: ICU reports a bad name there while err still says success.
  if (U_FAILURE(err) || (info.errors & ~ignored) != 0) return fail("nom d'hôte invalide");
  out.resize(std::size_t(n));
  return out;
}

}  // namespace vesk::url
