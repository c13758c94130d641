/*
 * Turns decoded text into accounts, trying the CSV reading first and the free-text reading when
 * that one finds no usable header. The CSV route picks a separator, splits the rows, ranks the
 * columns by role and takes the first usable cell of each role. The text route goes line by line:
 * "key: value" lines fill a Block until it is closed, and other lines are split into fields by
 * read_line. Both routes reduce sites with site_key and count in `ignored` what gives no account.
 * CSV fields hold passwords, so they go through wipe_string before the rows are dropped.
 */
#include "import/import_read.h"

#include <algorithm>
#include <array>
#include <optional>

#include "util/site.h"
#include "util/text.h"
#include "vault/entry.h"

namespace vesk {

namespace {

// The names of each role, in priority order, already normalised.
const std::array<std::string_view, 14> kSiteNames = {
    "url", "login uri", "login url", "website", "web site", "site web", "url de connexion",
    "uri", "origin", "hostname", "domain", "site", "adresse", "address"};
// The order decides in CSV files: with both a "username" and an "email" column, the email is used
// only where the username is blank.
const std::array<std::string_view, 13> kUserNames = {
    "username", "login username", "user name", "login name", "nom d'utilisateur", "identifiant",
    "login", "email", "e-mail", "utilisateur", "user", "mail", "account"};
const std::array<std::string_view, 9> kPassNames = {
    "password", "login password", "mot de passe", "motdepasse", "pass", "mdp", "pwd", "passwd", "passe"};
// Kept apart from kSiteNames because role_of must not see them: a title can stand for a site in a
// CSV file, but a "name: ..." line in a text file opens no block.
const std::array<std::string_view, 4> kTitleNames = {"nom", "name", "title", "titre"};

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& names, std::string_view n) {
  for (std::string_view name : names)
    if (name == n) return true;
  return false;
}

bool blank(std::string_view s) { return trim_text(s).empty(); }

// The site key of a typed site or address, as vault_add reduces it; empty
// when it names no site.
std::string site_key(std::string_view typed) {
  return normalize_site(site_from_text(trim_text(typed)).value_or(""));
}

// Calls f on each line of the text (without its line break: LF, CR or CRLF).
template <class F>
void for_each_line(std::string_view text, F f) {
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", i);
    // A text ending in a line break gives no extra empty line, as i then equals the size. Empty
    // lines in between are passed on, which read_text needs to close blocks.
    if (end == std::string_view::npos) {
      if (i < text.size()) f(text.substr(i));
      return;
    }
    f(text.substr(i, end - i));
    i = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
}

void wipe_rows(std::vector<std::vector<std::string>>& rows) {
  for (auto& row : rows)
    for (auto& field : row) wipe_string(field);
}

// Columns of the header whose names are in `names`, in list order then column order.
template <std::size_t N>
void add_columns(const std::array<std::string_view, N>& names, const std::vector<std::string>& header,
                 std::vector<std::size_t>& out) {
  std::vector<std::string> normalised;
  for (const auto& h : header) normalised.push_back(normalize_column(h));
  // The names form the outer loop, so `out` follows their priority and not the file's order: the
  // header "email,username" gives columns 1, 0.
  for (std::string_view name : names)
    for (std::size_t c = 0; c < normalised.size(); ++c)
      if (normalised[c] == name && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
}

std::optional<ImportRead> read_csv(std::string_view text) {
  auto rows = csv_rows(text, csv_separator(text));
  if (rows.empty()) return std::nullopt;
  std::vector<std::size_t> site_cols, user_cols, pass_cols;
  add_columns(kPassNames, rows[0], pass_cols);
  add_columns(kUserNames, rows[0], user_cols);
  add_columns(kSiteNames, rows[0], site_cols);
  // Added after the site columns, so a title is tried only when no site cell of the row gives a
  // key.
  add_columns(kTitleNames, rows[0], site_cols);
  // A user column is not required. Without the other two the first row is no header, and the
  // caller reads the text again as plain lines.
  if (pass_cols.empty() || site_cols.empty()) {
    wipe_rows(rows);
    return std::nullopt;
  }
  ImportRead read;
  static const std::string kNone;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    // A row shorter than the header reads as empty cells. kNone is static so that the returned
    // reference stays valid.
    auto cell = [&](std::size_t c) -> const std::string& { return c < row.size() ? row[c] : kNone; };
    std::string site;
    for (std::size_t c : site_cols)
      if (!(site = site_key(cell(c))).empty()) break;
    const std::string* pass = nullptr;
    // Tested with empty() and not blank(), and never trimmed: spaces can be part of a password.
    // `pass` points into `rows`, which must stay untouched until the Secret is built.
    for (std::size_t c : pass_cols)
      if (!cell(c).empty()) {
        pass = &cell(c);
        break;
      }
    if (site.empty() || pass == nullptr) {
      ++read.ignored;
      continue;
    }
    ImportedAccount a{std::move(site), {}, Secret(*pass)};
    // When each user cell is blank the account is still kept, with an empty user.
    for (std::size_t c : user_cols)
      if (!blank(cell(c))) {
        a.user = std::string(trim_text(cell(c)));
        break;
      }
    read.accounts.push_back(std::move(a));
  }
  wipe_rows(rows);
  return read;
}

// The role a "key: value" line names, when it names one.
enum class Role { None, Site, User, Pass };
Role role_of(std::string_view key) {
  std::string n = normalize_column(key);
  if (is_one_of(kSiteNames, n)) return Role::Site;
  if (is_one_of(kUserNames, n)) return Role::User;
  if (is_one_of(kPassNames, n)) return Role::Pass;
  return Role::None;
}

bool is_decoration(char c) { return c == '-' || c == '=' || c == '_' || c == '*'; }

// The line without its list bullets ("- ", "* ", ...); none for a ruler (a
// line made only of decoration characters). A value that merely starts with
// one of those characters ("-x9", "__init") keeps it.
std::optional<std::string_view> undecorated(std::string_view line) {
  if (line.find_first_not_of("-=_*") == std::string_view::npos) return std::nullopt;
  while (line.size() > 1 && is_decoration(line[0])) {
    std::string_view rest = line.substr(1);
    std::string_view trimmed = trim_text(rest);
    // The line comes in trimmed, so a shorter `trimmed` means white space followed the mark. "- *
    // url" loses both marks; "-- url" keeps both, since its first '-' is followed by another.
    if (trimmed.size() == rest.size()) break;  // not followed by white space
    line = trimmed;
  }
  return line;
}

struct Block {
  bool open = false;
  std::string site, user;
  Secret pass;
};

// Ends the current account: it is stored when it has a site key and a password, else counted once
// as ignored. Doing nothing on a closed block lets read_text call it on each blank line.
void close_block(Block& b, ImportRead& read) {
  if (!b.open) return;
  std::string site = site_key(b.site);
  if (site.empty() || b.pass.empty()) {
    ++read.ignored;
  } else {
    read.accounts.push_back({std::move(site), std::string(trim_text(b.user)), std::move(b.pass)});
  }
  wipe_string(b.user);
  b = Block{};
}

// The length of the white-space character at i, 0 when there is none.
std::size_t space_at(std::string_view s, std::size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  // The first byte gives the length of a UTF-8 character (0xC2 two bytes, 0xE2 three), so that
  // trim_text judges whole characters and not single bytes.
  std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (i + n > s.size()) return 0;
  return trim_text(s.substr(i, n)).empty() ? n : 0;
}

// The fields of a line: split on the first of tab, ";", "|", "," it holds,
// else on white space when that gives exactly three words.
std::vector<std::string_view> split_fields(std::string_view line, char& sep) {
  std::vector<std::string_view> parts;
  // The order of this list decides, not the position in the line: "a,b;c" splits on ';' into "a,b"
  // and "c".
  for (char s : {'\t', ';', '|', ','}) {
    if (line.find(s) == std::string_view::npos) continue;
    sep = s;
    std::size_t start = 0;
    for (;;) {
      std::size_t at = line.find(s, start);
      parts.push_back(line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
      if (at == std::string_view::npos) return parts;
      start = at + 1;
    }
  }
  sep = ' ';
  std::size_t i = 0;
  while (i < line.size()) {
    if (std::size_t n = space_at(line, i)) {
      i += n;
      continue;
    }
    std::size_t begin = i;
    while (i < line.size() && space_at(line, i) == 0) ++i;
    parts.push_back(line.substr(begin, i - begin));
  }
  // Any other number of words gives no fields, and read_line counts the line as ignored.
  return parts.size() == 3 ? parts : std::vector<std::string_view>{};
}

// Reads one account from one line, with the site first or last: site, user, password or user,
// password, site. With two fields the user is left empty.
void read_line(std::string_view line, ImportRead& read) {
  char sep = 0;
  auto raw = split_fields(line, sep);
  if (raw.size() < 2) {
    ++read.ignored;
    return;
  }
  std::vector<std::string_view> f;
  for (auto p : raw) f.push_back(trim_text(p));
  // The password is the text between the fields around it, kept whole: a
  // separator or a space inside it is part of it.
  auto joined = [&](std::size_t from, std::size_t to) {  // fields [from, to)
    // The raw fields all view the same line, so the stretch from the first one's start to the last
    // one's end includes the separators between them. "shop.example;bob;a;b" gives the password
    // "a;b".
    const char* b = raw[from].data();
    const char* e = raw[to - 1].data() + raw[to - 1].size();
    return trim_text(std::string_view(b, static_cast<std::size_t>(e - b)));
  };
  std::string_view site, user, pass;
  // The front is tested first, so it is the site when both ends look like one.
  if (looks_like_site(f.front())) {
    site = f.front();
    if (f.size() == 2) {
      pass = f[1];
    } else {
      user = f[1];
      pass = joined(2, f.size());
    }
  } else if (looks_like_site(f.back())) {
    site = f.back();
    if (f.size() == 2) {
      pass = f[0];
    } else {
      user = f[0];
      // Stops before the last field, which is the site: "bob;a;b;shop.example" gives fields 1 and
      // 2, "a;b".
      pass = joined(1, f.size() - 1);
    }
  } else {
    ++read.ignored;
    return;
  }
  std::string key = site_key(site);
  if (key.empty() || pass.empty()) {
    ++read.ignored;
    return;
  }
  read.accounts.push_back({std::move(key), std::string(user), Secret(pass)});
}

ImportRead read_text(std::string_view text) {
  ImportRead read;
  Block block;
  for_each_line(text, [&](std::string_view raw) {
    std::string_view line = trim_text(raw);
    if (line.empty() || line.starts_with("#") || line.starts_with("//")) {
      close_block(block, read);
      return;
    }
    auto rest = undecorated(line);
    // A ruler is skipped without closing the block, unlike a blank or comment line.
    if (!rest) return;
    std::size_t colon = rest->find(':');
    Role role = colon == std::string_view::npos ? Role::None : role_of(rest->substr(0, colon));
    if (role == Role::None) {
      read_line(*rest, read);
      return;
    }
    std::string_view value = trim_text(rest->substr(colon + 1));
    // A second site starts a new account even without a blank line between. A site that follows
    // only a user or password joins their block.
    if (role == Role::Site && !block.site.empty()) close_block(block, read);
    block.open = true;
    if (role == Role::Site) block.site = std::string(value);
    if (role == Role::User) {
      wipe_string(block.user);
      block.user = std::string(value);
    }
    if (role == Role::Pass) {
      // When a key is repeated within a block, the last value replaces the earlier one instead of
      // being appended to it.
      block.pass.wipe();
      block.pass.append(value);
    }
  });
  // The last block may have no blank line after it.
  close_block(block, read);
  return read;
}

}  // namespace

std::string normalize_column(std::string_view name) {
  std::string_view n = trim_text(name);
  while (!n.empty() && (n.front() == '\'' || n.front() == '"')) n.remove_prefix(1);
  while (!n.empty() && (n.back() == '\'' || n.back() == '"')) n.remove_suffix(1);
  // Trimmed a second time for white space inside the quotation marks: "User_Name " in quotes
  // becomes "user name".
  std::string out = unicode_lower(trim_text(n));
  for (char& c : out)
    if (c == '_') c = ' ';
  return out;
}

char csv_separator(std::string_view text) {
  std::string_view first;
  bool found = false;
  for_each_line(text, [&](std::string_view line) {
    if (!found && !blank(line)) {
      first = line;
      found = true;
    }
  });
  auto count = [&](char c) { return static_cast<std::size_t>(std::count(first.begin(), first.end(), c)); };
  char sep = ',';
  std::size_t best = count(',');
  // A tie goes to the later candidate: "a,b;c" holds one of each and gives ';'. With none of the
  // three, all counts are 0 and the result is a tab.
  if (count(';') >= best) {
    sep = ';';
    best = count(';');
  }
  if (count('\t') >= best) sep = '\t';
  return sep;
}

std::vector<std::vector<std::string>> csv_rows(std::string_view text, char sep) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  auto end_row = [&] {
    row.push_back(std::move(field));
    field.clear();
    // Dropping blank rows keeps them out of the ignored count and makes the first row with content
    // the header.
    bool all_blank = true;
    for (const auto& f : row) all_blank = all_blank && blank(f);
    if (all_blank) {
      for (auto& f : row) wipe_string(f);
    } else {
      rows.push_back(std::move(row));
    }
    row.clear();
  };
  // A quotation mark never closed was not a quote: it and every mark after
  // it are taken as they stand, so that a stray mark never swallows the rest
  // of the file into one field (and the scan to the end happens once).
  bool quotes = true;
  std::size_t i = 0;
  bool field_start = true;
  while (i < text.size()) {
    char c = text[i];
    // A mark opens a quoted field only at the field's start; in ab"c it is an ordinary character.
    if (quotes && field_start && c == '"') {
      std::string quoted;
      std::size_t j = i + 1;
      bool closed = false;
      while (j < text.size()) {
        if (text[j] == '"') {
          // A doubled mark inside quotes stands for one, so it must be tested before the closing
          // mark.
          if (j + 1 < text.size() && text[j + 1] == '"') {
            quoted.push_back('"');
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        quoted.push_back(text[j++]);
      }
      if (!closed) {
        wipe_string(quoted);
        quotes = false;
        field_start = false;
        // Only the mark is taken; scanning resumes right after it, so later separators and line
        // breaks split as usual.
        field.push_back(c);
        ++i;
        continue;
      }
      // Text between the closing mark and the next separator is appended: "ab"c gives abc.
      field += quoted;
      wipe_string(quoted);
      i = j;
      field_start = false;
      continue;
    }
    field_start = false;
    if (c == sep) {
      row.push_back(std::move(field));
      field.clear();
      field_start = true;
      ++i;
    } else if (c == '\n' || c == '\r') {
      // Line breaks inside quotes are consumed above, so a quoted field can span lines.
      end_row();
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      field_start = true;
    } else {
      field.push_back(c);
      ++i;
    }
  }
  // Ends a last row that has no line break. The row is tested too, so that "a," still gets its
  // empty second field.
  if (!field.empty() || !row.empty()) end_row();
  return rows;
}

bool looks_like_site(std::string_view f) {
  if (starts_with_ascii_ci(f, "http://") || starts_with_ascii_ci(f, "https://")) return true;
  // Refuses e-mail addresses and text with spaces, which are more likely a user name or a
  // password.
  if (f.size() <= 3 || f.find('@') != std::string_view::npos || f.find(' ') != std::string_view::npos)
    return false;
  std::string_view host = f.substr(0, f.find_first_of("/:"));
  std::size_t labels = 0;
  std::string_view last;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = host.find('.', start);
    std::string_view label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An empty label refuses "a..com" and a name that ends in a dot.
    if (label.empty()) return false;
    ++labels;
    last = label;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (labels < 2 || last.size() < 2) return false;
  for (char c : last)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

ImportRead read_import(std::string_view text) {
  if (auto csv = read_csv(text)) return std::move(*csv);
  return read_text(text);
}

}  // namespace vesk
