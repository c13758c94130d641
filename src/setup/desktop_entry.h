#pragma once
// The menu entry of an installed vesk (a freedesktop.org desktop entry).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// One argument of an Exec line, quoted by the desktop-entry rules: inside
// double quotes, `"`, `` ` ``, `$` and `\` take a backslash, `%` is doubled,
// and the value's own escape doubles every backslash again. None for a path
// the entry cannot hold: not UTF-8, or a control character in it.
std::optional<std::string> exec_argument(std::string_view text);

// The program an entry starts: the first argument of the Exec line of its
// [Desktop Entry] group, read back by the rules exec_argument writes with.
// None when there is no such line or it does not follow them.
std::optional<std::filesystem::path> exec_program(std::string_view entry);

// The entry for the program at exe: MIME types for web addresses and pages,
// and two actions, a private window and uninstalling. None when exe's path
// cannot be written in an entry (see exec_argument).
std::optional<std::string> desktop_entry_text(const std::filesystem::path& exe);

}  // namespace vesk
