// The basic URL parser, one state per step of the URL Standard's state
// machine. It reads bytes: every ASCII decision is the same as reading code
// points, and bytes above 0x7F are only ever copied or percent-encoded, so a
// UTF-8 input gives exactly the standard's result and any other byte
// sequence still gives a defined one.
#include <cstdint>

#include "util/url/percent_encode.h"
#include "util/url/url.h"

namespace vesk {
namespace {

using url::EncodeSet;

// Control moves from the scheme states through an optional authority and host to path, query and
// fragment. PathStart follows a finished host, while Path, Query and Fragment can also be entered
// straight from a relative reference. No state leads out of Fragment, so it takes the rest of the
// input.
enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// Lies outside 0 to 255, the values at() gives for real bytes, so neither a 0x00 nor a 0xFF byte
// in the input is mistaken for the end.
constexpr int kEof = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char lower(int c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c); }

// Lowers a but not b, so b must already be lower case: ("%2E", "%2e") matches, the swapped pair
// does not.
bool equals_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// The letter counts only when the input ends there or a delimiter follows: "C|/x" and "C:?q"
// match, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool is_single_dot(std::string_view s) { return s == "." || equals_ci(s, "%2e"); }

// An encoded dot counts as a dot, so "%2E." climbs one level just like "..". The path state
// encodes bytes before this test, but '%' is not in the Path set, so "%2e" arrives here unchanged.
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ci(s, ".%2e") || equals_ci(s, "%2e.") || equals_ci(s, "%2e%2e");
}

void shorten_path(Url& u) {
  if (u.scheme == "file" && u.path.size() == 1 && is_normalized_windows_drive_letter(u.path[0]))
    return;
  if (!u.path.empty()) u.path.pop_back();
}

// Leading and trailing C0 controls and spaces go, and so do tabs and
// newlines anywhere (addresses pasted across lines).
std::string clean_input(std::string_view input) {
  std::size_t start = 0;
  std::size_t end = input.size();
  while (start < end && static_cast<unsigned char>(input[start]) <= 0x20) ++start;
  while (end > start && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  // Both ends are now bytes above 0x20, so removing tabs and newlines in between cannot expose a
  // new blank at either end.
  std::string out;
  out.reserve(end - start);
  for (std::size_t i = start; i < end; ++i) {
    char c = input[i];
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

// Holds one parse and serves once, because run() moves url_ out when it succeeds. in_ is an owned,
// cleaned copy; base_ is borrowed, may be null, and must stay alive until run() returns.
class Parser {
 public:
  Parser(std::string_view input, const Url* base) : in_(clean_input(input)), base_(base) {}

  Result<Url> run();

 private:
  // Any index is allowed, so states can look ahead without a bounds check. The unsigned cast
  // matters where char is signed: a 0xFF byte would otherwise read as -1, which is kEof.
  int at(std::ptrdiff_t i) const {
    return (i >= 0 && i < std::ptrdiff_t(in_.size())) ? static_cast<unsigned char>(in_[std::size_t(i)])
                                                      : kEof;
  }
  std::string_view remaining() const {
    std::size_t from = std::size_t(p_ + 1);
    return from <= in_.size() ? std::string_view(in_).substr(from) : std::string_view();
  }
  // Starts at the current byte itself, which is what the file states need to test for a drive
  // letter before they step back.
  std::string_view from_pointer() const {
    std::size_t from = std::size_t(p_);
    return from <= in_.size() ? std::string_view(in_).substr(from) : std::string_view();
  }
  // A backslash acts as a slash only under a special scheme. The answer depends on url_.scheme, so
  // the scheme must be set before this or ends_host() is asked.
  bool special_slash(int c) const { return url_.is_special() && c == '\\'; }
  bool ends_host(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || special_slash(c);
  }
  Result<void> set_host(std::string_view text);

  std::string in_;
  const Url* base_;
  Url url_;
  // Signed because stepping back from the first byte gives -1, which the loop's increment turns
  // into 0 again.
  std::ptrdiff_t p_ = 0;
  // The piece being collected: raw bytes in the authority, host, port and query states, already
  // percent-encoded in the path state. FileHost hands it to Path still filled when it holds a
  // drive letter.
  std::string buffer_;
  bool at_sign_seen_ = false;
  // While set, a ':' belongs to the host, so the colons of "[::1]" do not start a port.
  bool inside_brackets_ = false;
  // Kept across several '@' signs: once the password has begun, later pieces go on extending it.
  bool password_token_seen_ = false;
};

// The flag passed to parse_host tells it whether the scheme is non-special, so url_.scheme has to
// be final by now. Text and kind are replaced together, and only on success.
Result<void> Parser::set_host(std::string_view text) {
  auto host = url::parse_host(text, !url_.is_special());
  if (!host) return fail(host.error());
  url_.host = std::move(host->text);
  url_.host_kind = host->kind;
  return {};
}

Result<Url> Parser::run() {
  State state = State::SchemeStart;
  // Each turn handles one byte, or the end, and then advances. A branch that does --p_ therefore
  // lets the next state read the same byte again, and one that does ++p_ skips a byte it has
  // already checked by lookahead.
  for (;; ++p_) {
    const int c = at(p_);
    switch (state) {
      case State::SchemeStart:
        if (is_alpha(c)) {
          buffer_.push_back(lower(c));
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          --p_;
        }
        break;

      case State::Scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer_.push_back(lower(c));
        } else if (c == ':') {
          url_.scheme = std::move(buffer_);
          // A moved-from string has an unspecified value, and later states append to this one.
          buffer_.clear();
          if (url_.scheme == "file") {
            state = State::File;
          } else if (url_.is_special() && base_ && base_->scheme == url_.scheme) {
            state = State::SpecialRelativeOrAuthority;
          } else if (url_.is_special()) {
            state = State::SpecialAuthoritySlashes;
          } else if (at(p_ + 1) == '/') {
            state = State::PathOrAuthority;
            ++p_;
          } else {
            url_.has_opaque_path = true;
            state = State::OpaquePath;
          }
        } else {
          buffer_.clear();
          state = State::NoScheme;
          // What was read is no scheme after all, as in "a/b", so reading restarts: the loop's
          // increment turns -1 into 0.
          p_ = -1;
        }
        break;

      case State::NoScheme:
        // A base such as "mailto:a@b" has no segments to resolve against, so only a reference
        // starting with '#' is accepted there; even an empty one fails.
        if (!base_ || (base_->has_opaque_path && c != '#')) return fail("adresse relative sans base");
        if (base_->has_opaque_path && c == '#') {
          url_.scheme = base_->scheme;
          url_.has_opaque_path = true;
          url_.opaque_path = base_->opaque_path;
          url_.query = base_->query;
          url_.fragment = "";
          state = State::Fragment;
        } else if (base_->scheme != "file") {
          state = State::Relative;
          --p_;
        } else {
          state = State::File;
          --p_;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && at(p_ + 1) == '/') {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p_;
        } else {
          state = State::Relative;
          --p_;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --p_;
        }
        break;

      case State::Relative:
        // Must come before special_slash(), which looks at url_.scheme; an input without a scheme
        // has left it empty until here.
        url_.scheme = base_->scheme;
        if (c == '/' || special_slash(c)) {
          state = State::RelativeSlash;
        } else {
          url_.username = base_->username;
          url_.password = base_->password;
          url_.host = base_->host;
          url_.host_kind = base_->host_kind;
          url_.port = base_->port;
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            url_.query = "";
            state = State::Query;
          } else if (c == '#') {
            url_.fragment = "";
            state = State::Fragment;
          } else if (c != kEof) {
            url_.query.reset();
            shorten_path(url_);
            state = State::Path;
            --p_;
          }
        }
        break;

      case State::RelativeSlash:
        if (url_.is_special() && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          url_.username = base_->username;
          url_.password = base_->password;
          url_.host = base_->host;
          url_.host_kind = base_->host_kind;
          url_.port = base_->port;
          state = State::Path;
          --p_;
        }
        break;

      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && at(p_ + 1) == '/') {
          ++p_;
        } else {
          --p_;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p_;
        }
        break;

      case State::Authority:
        if (c == '@') {
          // Another '@' shows that the previous one was part of the credentials: "a@b@h" gives the
          // username "a%40b". The inserted escape is not encoded twice, since '%' is not in the
          // Userinfo set.
          if (at_sign_seen_) buffer_.insert(0, "%40");
          at_sign_seen_ = true;
          for (char b : buffer_) {
            // Only the first ':' separates the name from the password; "u:a:b@h" gives the
            // password "a%3Ab".
            if (b == ':' && !password_token_seen_) {
              password_token_seen_ = true;
              continue;
            }
            std::string_view one(&b, 1);
            url::percent_encode_into(password_token_seen_ ? url_.password : url_.username, one,
                                     EncodeSet::Userinfo);
          }
          buffer_.clear();
        } else if (ends_host(c)) {
          if (at_sign_seen_ && buffer_.empty()) return fail("hôte manquant");
          p_ -= std::ptrdiff_t(buffer_.size()) + 1;
          buffer_.clear();
          state = State::Host;
        } else {
          buffer_.push_back(char(c));
        }
        break;

      case State::Host:
        if (c == ':' && !inside_brackets_) {
          if (buffer_.empty()) return fail("hôte manquant");
          if (auto r = set_host(buffer_); !r) return fail(r.error());
          buffer_.clear();
          state = State::Port;
        } else if (ends_host(c)) {
          --p_;
          if (url_.is_special() && buffer_.empty()) return fail("hôte manquant");
          if (auto r = set_host(buffer_); !r) return fail(r.error());
          buffer_.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets_ = true;
          if (c == ']') inside_brackets_ = false;
          buffer_.push_back(char(c));
        }
        break;

      case State::Port:
        if (is_digit(c)) {
          buffer_.push_back(char(c));
        } else if (ends_host(c)) {
          if (!buffer_.empty()) {
            std::uint32_t port = 0;
            for (char d : buffer_) {
              port = port * 10 + std::uint32_t(d - '0');
              // Tested after every digit, so port never exceeds 655359 and a long run of digits
              // cannot wrap round to a valid number. Leading zeros do no harm: "0080" is 80.
              if (port > 65535) return fail("port invalide");
            }
            auto def = default_port(url_.scheme);
            if (def && *def == port) {
              url_.port.reset();
            } else {
              url_.port = std::uint16_t(port);
            }
            buffer_.clear();
          }
          state = State::PathStart;
          --p_;
        } else {
          return fail("port invalide");
        }
        break;

      case State::File:
        url_.scheme = "file";
        url_.host = "";
        url_.host_kind = url::HostKind::Empty;
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base_ && base_->scheme == "file") {
          url_.host = base_->host;
          url_.host_kind = base_->host_kind;
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            url_.query = "";
            state = State::Query;
          } else if (c == '#') {
            url_.fragment = "";
            state = State::Fragment;
          } else if (c != kEof) {
            url_.query.reset();
            if (!starts_with_windows_drive_letter(from_pointer())) {
              shorten_path(url_);
            } else {
              url_.path.clear();
            }
            state = State::Path;
            --p_;
          }
        } else {
          state = State::Path;
          --p_;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base_ && base_->scheme == "file") {
            url_.host = base_->host;
            url_.host_kind = base_->host_kind;
            if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path.empty() &&
                is_normalized_windows_drive_letter(base_->path[0]))
              url_.path.push_back(base_->path[0]);
          }
          state = State::Path;
          --p_;
        }
        break;

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p_;
          if (is_windows_drive_letter(buffer_)) {
            // "file://C:/x": the drive letter is the first path segment;
            // the buffer is left for the path state to use.
            state = State::Path;
          } else if (buffer_.empty()) {
            url_.host = "";
            url_.host_kind = url::HostKind::Empty;
            state = State::PathStart;
          } else {
            if (auto r = set_host(buffer_); !r) return fail(r.error());
            if (*url_.host == "localhost") {
              url_.host = "";
              url_.host_kind = url::HostKind::Empty;
            }
            buffer_.clear();
            state = State::PathStart;
          }
        } else {
          buffer_.push_back(char(c));
        }
        break;

      case State::PathStart:
        if (url_.is_special()) {
          state = State::Path;
          if (c != '/' && c != '\\') --p_;
        } else if (c == '?') {
          url_.query = "";
          state = State::Query;
        } else if (c == '#') {
          url_.fragment = "";
          state = State::Fragment;
        } else if (c != kEof) {
          state = State::Path;
          if (c != '/') --p_;
        }
        break;

      case State::Path:
        if (c == kEof || c == '/' || special_slash(c) || c == '?' || c == '#') {
          const bool slash = c == '/' || special_slash(c);
          // A dot segment that ends the path leaves an empty segment behind, which keeps the
          // trailing slash: "/a/b/.." becomes "/a/". In the middle it simply vanishes, so "/a/./b"
          // is "/a/b".
          if (is_double_dot(buffer_)) {
            shorten_path(url_);
            if (!slash) url_.path.emplace_back();
          } else if (is_single_dot(buffer_) && !slash) {
            url_.path.emplace_back();
          } else if (!is_single_dot(buffer_)) {
            // Only the first segment of a file path can be a drive letter; "C|" is stored as "C:",
            // the form shorten_path() recognises.
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_))
              buffer_[1] = ':';
            url_.path.push_back(std::move(buffer_));
          }
          buffer_.clear();
          if (c == '?') {
            url_.query = "";
            state = State::Query;
          } else if (c == '#') {
            url_.fragment = "";
            state = State::Fragment;
          }
        } else {
          char b = char(c);
          url::percent_encode_into(buffer_, std::string_view(&b, 1), EncodeSet::Path);
        }
        break;

      case State::OpaquePath:
        if (c == '?') {
          url_.query = "";
          state = State::Query;
        } else if (c == '#') {
          url_.fragment = "";
          state = State::Fragment;
        } else if (c != kEof) {
          char b = char(c);
          // Just controls and bytes above '~' are escaped here, so spaces and quotes in an opaque
          // path stay as written.
          url::percent_encode_into(url_.opaque_path, std::string_view(&b, 1), EncodeSet::C0Control);
        }
        break;

      case State::Query:
        if (c == '#' || c == kEof) {
          // Each transition into this state has set query to "", so the dereference holds. The set
          // depends on the scheme: an apostrophe becomes "%27" under http and stays as it is under
          // a non-special scheme.
          url::percent_encode_into(*url_.query, buffer_,
                                   url_.is_special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
          buffer_.clear();
          if (c == '#') {
            url_.fragment = "";
            state = State::Fragment;
          }
        } else {
          buffer_.push_back(char(c));
        }
        break;

      case State::Fragment:
        if (c != kEof) {
          char b = char(c);
          // A further '#' is ordinary text here, so "x#b#c" has the fragment "b#c".
          url::percent_encode_into(*url_.fragment, std::string_view(&b, 1), EncodeSet::Fragment);
        }
        break;
    }
    // The standard's loop ends once a step leaves the pointer on the end.
    if (p_ >= std::ptrdiff_t(in_.size())) break;
  }
  // A member is not moved implicitly on return; without std::move the whole Url would be copied.
  return std::move(url_);
}

}  // namespace

// The result owns its strings, so neither input nor base has to outlive the call.
Result<Url> parse_url(std::string_view input, const Url* base) { return Parser(input, base).run(); }

}  // namespace vesk
