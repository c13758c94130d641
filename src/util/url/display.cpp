#include "util/url/display.h"

#include <unicode/uidna.h>
#include <unicode/uspoof.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>

#include "util/text.h"
#include "util/url/percent_encode.h"

namespace vesk::url {

namespace {

const UIDNA* label_converter() {
  static const UIDNA* idna = [] {
    UErrorCode err = U_ZERO_ERROR;
    return uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_UNICODE, &err);
  }();
  return idna;
}

struct SpoofCloser {
  void operator()(USpoofChecker* c) const { uspoof_close(c); }
};

// One checker per thread: ICU checkers are not to be shared while checking.
USpoofChecker* spoof_checker() {
  thread_local std::unique_ptr<USpoofChecker, SpoofCloser> checker = [] {
    UErrorCode err = U_ZERO_ERROR;
    USpoofChecker* c = uspoof_open(&err);
    if (U_FAILURE(err)) return std::unique_ptr<USpoofChecker, SpoofCloser>();
    uspoof_setRestrictionLevel(c, USPOOF_MODERATELY_RESTRICTIVE);
    uspoof_setChecks(c, USPOOF_RESTRICTION_LEVEL | USPOOF_INVISIBLE | USPOOF_MIXED_NUMBERS, &err);
    return std::unique_ptr<USpoofChecker, SpoofCloser>(U_FAILURE(err) ? nullptr : c);
  }();
  return checker.get();
}

// The Unicode form of one "xn--" label, or nothing when it is not valid or
// could be taken for another name.
bool label_to_unicode(std::string_view label, std::string& out) {
  if (!label_converter() || !spoof_checker()) return false;
  std::string text(label.size() * 4 + 16, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = uidna_labelToUnicodeUTF8(label_converter(), label.data(), int32_t(label.size()), text.data(),
                                       int32_t(text.size()), &info, &err);
  if (U_FAILURE(err) || info.errors != 0 || n <= 0) return false;
  text.resize(std::size_t(n));
  err = U_ZERO_ERROR;
  int32_t flags = uspoof_checkUTF8(spoof_checker(), text.data(), int32_t(text.size()), nullptr, &err);
  if (U_FAILURE(err) || flags != 0) return false;
  // A name in one script whose letters all look like plain ASCII ones
  // ("аррӏе" in Cyrillic) reads as that ASCII name: its skeleton, what
  // it looks like, is ASCII although it is not.
  std::string skeleton(text.size() * 4 + 16, '\0');
  err = U_ZERO_ERROR;
  int32_t k = uspoof_getSkeletonUTF8(spoof_checker(), 0, text.data(), int32_t(text.size()), skeleton.data(),
                                     int32_t(skeleton.size()), &err);
  if (U_FAILURE(err) || k < 0) return false;
  skeleton.resize(std::size_t(k));
  bool looks_ascii = true;
  for (unsigned char c : skeleton) looks_ascii = looks_ascii && c < 0x80;
  if (looks_ascii) return false;
  out += text;
  return true;
}

std::string readable_host(std::string_view host) {
  std::string out;
  while (true) {
    auto dot = host.find('.');
    std::string_view label = host.substr(0, dot);
    bool ace = label.size() > 4 && (label.substr(0, 4) == "xn--" || label.substr(0, 4) == "XN--");
    if (!ace || !label_to_unicode(label, out)) out += label;
    if (dot == std::string_view::npos) break;
    out += '.';
    host.remove_prefix(dot + 1);
  }
  return out;
}

// Characters that change how the rest of the address reads, or that cannot
// be seen: they stay encoded.
bool hidden_or_directional(UChar32 c) {
  return c < 0xA0 || c == 0xAD || c == 0x34F || c == 0x61C || (c >= 0x115F && c <= 0x1160) ||
         (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F) || (c >= 0x2000 && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0x3164 ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFFF) ||
         (c >= 0xE0000 && c <= 0xE0FFF);
}

// Decodes each run of %XX escapes whose bytes are whole non-ASCII UTF-8
// letters that may be shown; everything else is copied as it is.
std::string readable_rest(std::string_view rest) {
  std::string out;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] != '%' || i + 2 >= rest.size() || !is_ascii_hex_digit(rest[i + 1]) || !is_ascii_hex_digit(rest[i + 2])) {
      out += rest[i++];
      continue;
    }
    std::size_t end = i;
    while (end + 2 < rest.size() && rest[end] == '%' && is_ascii_hex_digit(rest[end + 1]) && is_ascii_hex_digit(rest[end + 2])) end += 3;
    std::string_view run = rest.substr(i, end - i);
    std::string bytes = percent_decode(run);
    // Walk the decoded bytes one character at a time, keeping the escapes of
    // any that may not be shown.
    std::size_t pos = 0;
    auto n = static_cast<int32_t>(bytes.size());
    int32_t at = 0;
    while (at < n) {
      int32_t start = at;
      UChar32 c;
      U8_NEXT(reinterpret_cast<const uint8_t*>(bytes.data()), at, n, c);
      auto len = static_cast<std::size_t>(at - start);
      if (c < 0 || hidden_or_directional(c)) out += run.substr(pos, len * 3);
      else out.append(bytes, static_cast<std::size_t>(start), len);
      pos += len * 3;
    }
    i = end;
  }
  return out;
}

}  // namespace

std::string readable_url(std::string_view url) {
  std::size_t scheme_end;
  if (starts_with_ascii_ci(url, "https://")) scheme_end = 8;
  else if (starts_with_ascii_ci(url, "http://")) scheme_end = 7;
  else return std::string(url);
  std::string_view after = url.substr(scheme_end);
  std::size_t authority_end = after.find_first_of("/?#");
  std::string_view authority = after.substr(0, authority_end);
  std::string_view rest = authority_end == std::string_view::npos ? "" : after.substr(authority_end);
  std::string out(url.substr(0, scheme_end));
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    out += authority.substr(0, at + 1);
    authority.remove_prefix(at + 1);
  }
  if (authority.empty() || authority.front() == '[') {
    out += authority;
  } else {
    std::size_t port = authority.rfind(':');
    out += readable_host(authority.substr(0, port));
    if (port != std::string_view::npos) out += authority.substr(port);
  }
  out += readable_rest(rest);
  return out;
}

}  // namespace vesk::url
