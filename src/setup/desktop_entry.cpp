/*
 * Builds the text of the menu entry, in which three Exec lines start with the same quoted program
 * path. desktop_entry_text takes that path from exec_argument and returns none when it does, so a
 * path is never written in altered form.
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
    // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative, and they would
    // be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // The Exec key is a string value: its own escapes come on top.
  std::string value;
  // A $ in the path became \$ above and ends as \\$ here; a backslash became two and ends as four.
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

std::optional<std::string> desktop_entry_text(const std::filesystem::path& exe) {
  auto program = exec_argument(exe.string());
  if (!program) return std::nullopt;
  const std::string& p = *program;
  // One French name below is split into two literals before its "e", as the hex escape would
  // otherwise take that letter as a further digit.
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
