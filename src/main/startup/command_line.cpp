/*
 * Turns the arguments of the process into a LaunchRequest: the flags, then at most one address to
 * open. The first argument that is not a -- option is trimmed and tried in a fixed order: a known
 * scheme, a settings address, an existing local file, and last whatever address_for makes of it.
 * The first match wins, so the order of the tests decides what an ambiguous argument means.
 */
#include "main/startup/command_line.h"

#include "main/server/internal_urls.h"
#include "util/address.h"
#include "util/text.h"

namespace vesk {

namespace fs = std::filesystem;

std::vector<std::string> split_windows_command_line(std::string_view line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = line.size();
  bool first = true;
  while (true) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Tested after the blanks are skipped, so blanks at the end of the line add no empty argument.
    if (i >= n) break;
    std::string arg;
    if (first) {
      // The program path: quotes only group, backslashes are literal.
      bool quoted = false;
      while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
        if (line[i] == '"') quoted = !quoted;
        else arg += line[i];
        ++i;
      }
      first = false;
      continue;  // dropped
    }
    bool quoted = false;
    while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        std::size_t slashes = 0;
        while (i < n && line[i] == '\\') ++slashes, ++i;
        if (i < n && line[i] == '"') {
          // Three backslashes and a quote give one backslash and a literal quote. Two and a quote
          // give one backslash, and the quote stays for the next turn, where it opens or closes a
          // run.
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
        continue;
      }
      if (line[i] == '"') {
        // "" inside a quoted run is a literal quote.
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += line[i++];
    }
    // A bare "" gets here as an empty argument and is kept; a quote left open runs to the end of
    // the line.
    args.push_back(std::move(arg));
  }
  return args;
}

std::string file_url_of(const fs::path& absolute) {
  std::string out = "file://";
  for (const auto& part : absolute.relative_path()) out += '/' + percent_encode_unreserved(part.string());
  if (absolute.relative_path().empty()) out += '/';
  return out;
}

namespace {

std::string_view trim_candidate(std::string_view s) {
  s = trim_ascii(s);
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return s;
}

std::optional<std::string> local_file_url(std::string_view candidate) {
  std::error_code ec;
  fs::path p{std::string(candidate)};
  if (!fs::exists(p, ec)) return std::nullopt;
  fs::path canon = fs::canonical(p, ec);
  // The file exists but its links could not be resolved: the plain absolute path will do, and ec
  // now holds the result of this second call.
  if (ec) canon = fs::absolute(p, ec);
  if (ec || !canon.is_absolute()) return std::nullopt;
  return file_url_of(canon);
}

}  // namespace

LaunchRequest read_command_line(const std::vector<std::string>& args,
                                std::string_view search_prefix) {
  LaunchRequest req;
  for (const auto& a : args) {
    if (a == "--uninstall") req.uninstall = true;
    if (a == "--restart") req.restart = true;
    if (a == "--private") req.private_window = true;
  }
  if (req.uninstall) return req;

  const std::string* found = nullptr;
  // Only the first such argument counts. If it is empty once trimmed, nothing is opened, even when
  // another follows.
  for (const auto& a : args)
    if (a.size() < 2 || !a.starts_with("--")) {
      found = &a;
      break;
    }
  if (!found) return req;

  std::string_view candidate = trim_candidate(*found);
  if (candidate.empty()) return req;
  std::string lower = ascii_lower(candidate);
  for (std::string_view scheme : {"http://", "https://", "file:", "about:", "ftp://"}) {
    if (lower.starts_with(scheme)) {
      req.launch_url = to_valid_utf8(candidate);
      return req;
    }
  }
  // A settings address reads as it does in the address field: the panel
  // page it names (opening it is the tab's business).
  if (panel_page_for(candidate)) {
    req.launch_url = to_valid_utf8(candidate);
    return req;
  }
  // Looked up with the raw bytes, before any UTF-8 repair, since a Linux file name need not be
  // valid UTF-8. It comes before address_for, so an existing notes.txt opens as a file.
  if (auto url = local_file_url(candidate)) {
    req.launch_url = *url;
    return req;
  }
  req.launch_url = address_for(to_valid_utf8(candidate), search_prefix);
  return req;
}

}  // namespace vesk
