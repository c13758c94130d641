/*
 * Reads the commands of a manifest and brings each suggested shortcut into one spelling, whatever
 * its letter case, spaces or order of modifiers. read_commands picks the text for a command and
 * hands it to normalize_shortcut; a refusal there leaves the shortcut empty, while the command
 * itself is kept.
 */
#include "extensions/commands.h"

#include <cctype>

#include "util/text.h"

namespace vesk {

namespace {

constexpr std::size_t kMaxCommands = 100;

std::optional<std::string> key_name(const std::string& key) {
  // The casts matter: std::isalnum and std::toupper are undefined for negative char values, which
  // non-ASCII bytes can be.
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])))
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))));
  for (const char* k : {"Comma", "Period", "Home", "End", "PageUp", "PageDown", "Space", "Insert", "Delete", "Up",
                        "Down", "Left", "Right"})
    if (ascii_lower(key) == ascii_lower(k)) return std::string(k);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> normalize_shortcut(std::string_view text) {
  bool ctrl = false, alt = false, shift = false;
  std::optional<std::string> key;
  std::string rest(text);
  std::size_t start = 0;
  // `<=` lets an empty last part through: "Ctrl+" yields "Ctrl" and "", and the empty part is
  // refused as an unknown key.
  while (start <= rest.size()) {
    std::size_t plus = rest.find('+', start);
    std::string part(trim_ascii(std::string_view(rest).substr(start, plus == std::string::npos ? std::string::npos : plus - start)));
    start = plus == std::string::npos ? rest.size() + 1 : plus + 1;
    std::string l = ascii_lower(part);
    if (key) return std::nullopt;  // the key comes last
    // These names all count as Ctrl, so "Ctrl+Command+Y" is refused as a repeat.
    if (l == "ctrl" || l == "command" || l == "macctrl") {
      if (ctrl) return std::nullopt;
      ctrl = true;
    } else if (l == "alt") {
      if (alt) return std::nullopt;
      alt = true;
    } else if (l == "shift") {
      if (shift) return std::nullopt;
      shift = true;
    } else if (auto k = key_name(part)) {
      key = *k;
    } else {
      return std::nullopt;
    }
  }
  // `ctrl == alt` refuses both and neither. So "shift + alt + p" becomes "Alt+Shift+P", while
  // "Ctrl+Y" fails for want of Shift.
  if (!key || ctrl == alt || (ctrl && !shift)) return std::nullopt;
  return std::string(ctrl ? "Ctrl+" : "Alt+") + (shift ? "Shift+" : "") + *key;
}

std::vector<ExtensionCommand> read_commands(const Json& manifest) {
  std::vector<ExtensionCommand> out;
  if (!manifest.is_object() || !manifest.contains("commands") || !manifest["commands"].is_object()) return out;
  for (auto it = manifest["commands"].begin(); it != manifest["commands"].end() && out.size() < kMaxCommands; ++it) {
    if (!it->is_object()) continue;
    ExtensionCommand c{.name = it.key()};
    if (it->contains("description") && (*it)["description"].is_string())
      c.description = (*it)["description"].get<std::string>();
    const Json& suggested = it->contains("suggested_key") ? (*it)["suggested_key"] : Json();
    Json text;
    // A "linux" entry wins even when it is no valid shortcut; "default" is not tried after it.
    if (suggested.is_string()) text = suggested;
    else if (suggested.is_object()) text = suggested.contains("linux") ? suggested["linux"] : suggested.value("default", Json());
    if (text.is_string()) c.shortcut = normalize_shortcut(text.get<std::string>()).value_or("");
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace vesk
