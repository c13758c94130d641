/*
 * Turns a program path into the text of a desktop entry, and gets the path back out of such a
 * text. Writing goes through exec_argument, which quotes the path and then escapes the result as a
 * string value; reading undoes these two layers in the opposite order, unescape_value before
 * first_argument. The two directions must change together, or an entry written here would no
 * longer give back its own program.
 */
#include "setup/desktop_entry.h"

#include "util/text.h"

namespace vesk {

namespace {

bool valid_utf8(std::string_view s) { return to_valid_utf8(s) == s; }

}  // namespace

std::optional<std::string> exec_argument(std::string_view text) {
  if (text.empty() || !valid_utf8(text)) return std::nullopt;
  std::string quoted = "\"";
  for (char c : text) {
    // Without the cast, the bytes of a non-ASCII character would be negative where char is signed,
    // and would be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // The Exec key is a string value: its own escapes come on top.
  std::string value;
  // For /a$b% the quoted form is "/a\$b%%" and the value becomes "/a\\$b%%", with the quotes kept
  // in both.
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

namespace {

// A string value's own escapes undone: \s, \n, \t, \r and \\.
std::optional<std::string> unescape_value(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\') {
      out += v[i];
      continue;
    }
    // Steps onto the character after the backslash; a backslash that ends the value escapes
    // nothing, so the value is refused.
    if (++i == v.size()) return std::nullopt;
    switch (v[i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

// The first argument of an Exec value: quoted (with its backslash escapes)
// or up to the first space; "%%" stands for "%".
std::optional<std::string> first_argument(std::string_view line) {
  std::string arg;
  std::size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    for (i = 1; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\') {
        if (++i == line.size()) return std::nullopt;
        if (std::string_view("\"`$\\").find(line[i]) == std::string_view::npos) return std::nullopt;
      }
      arg += line[i];
    }
    if (i == line.size()) return std::nullopt;
  } else {
    // With no space in the line, find gives npos and substr takes it whole.
    arg = line.substr(0, line.find(' '));
  }
  std::string out;
  for (std::size_t j = 0; j < arg.size(); ++j) {
    out += arg[j];
    if (arg[j] == '%') {
      // A single % starts a field code such as %u, which is not part of a literal path, so only
      // the doubled form is accepted.
      if (j + 1 == arg.size() || arg[j + 1] != '%') return std::nullopt;
      ++j;
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::filesystem::path> exec_program(std::string_view entry) {
  bool in_main_group = false;
  std::size_t at = 0;
  while (at < entry.size()) {
    std::size_t end = entry.find('\n', at);
    std::string_view line = entry.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? entry.size() : end + 1;
    // Action groups have Exec lines too, so leaving the main group has to clear the flag.
    if (line.starts_with('[')) in_main_group = line == "[Desktop Entry]";
    else if (in_main_group && line.starts_with("Exec=")) {
      auto value = unescape_value(line.substr(5));
      if (!value) return std::nullopt;
      auto program = first_argument(*value);
      if (!program) return std::nullopt;
      return std::filesystem::path(*program);
    }
  }
  return std::nullopt;
}

std::optional<std::string> desktop_entry_text(const std::filesystem::path& exe) {
  auto program = exec_argument(exe.string());
  if (!program) return std::nullopt;
  const std::string& p = *program;
  // The path in p is already quoted and escaped, so it goes in as it is. The literal is split
  // before the last "e" of "privée" because a hex escape takes in every hex digit that follows it.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=vesk\n"
         "GenericName=Web Browser\n"
         "GenericName[fr]=Navigateur web\n"
         "Comment=Light web browser\n"
         "Comment[fr]=Navigateur sobre et l\xC3\xA9ger\n"
         "Icon=vesk\n"
         "Exec=" + p + " %u\n"
         "Terminal=false\n"
         "StartupNotify=true\n"
         "StartupWMClass=vesk\n"
         "Categories=Network;WebBrowser;\n"
         "MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;application/xhtml+xml;\n"
         "Actions=private-window;uninstall;\n"
         "\n"
         "[Desktop Action private-window]\n"
         "Name=New private window\n"
         "Name[fr]=Nouvelle fen\xC3\xAAtre priv\xC3\xA9" "e\n"
         "Exec=" + p + " --private\n"
         "\n"
         "[Desktop Action uninstall]\n"
         "Name=Uninstall vesk\n"
         "Name[fr]=D\xC3\xA9sinstaller vesk\n"
         "Exec=" + p + " --uninstall\n";
}

}  // namespace vesk
