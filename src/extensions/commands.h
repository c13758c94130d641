#pragma once
// Keyboard shortcuts of an extension's manifest ("commands"): the form a
// shortcut must have here, and the commands with the shortcut each holds.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace vesk {

// A shortcut in the one form pages report key presses in ("Ctrl+Shift+Y",
// "Alt+P", "Alt+Shift+Up"), or nothing when it cannot be one: Ctrl or Alt
// (not both: Ctrl+Alt is AltGr on many keyboards) with one key among A–Z,
// 0–9, Comma, Period, Home, End, PageUp, PageDown, Space, Insert, Delete
// and the arrows; Ctrl always with Shift, so that a page's own Ctrl keys
// (copy, paste, undo...) stay the page's. The browser's own keys are
// matched before any extension's, wherever a key press is read.
std::optional<std::string> normalize_shortcut(std::string_view text);

struct ExtensionCommand {
  std::string name;         // "_execute_action" opens its popup
  std::string description;
  std::string shortcut;     // normalised; empty when it has none or none valid
};

// The manifest's commands, at most 100; `suggested_key` as "linux", then
// "default", or a text.
std::vector<ExtensionCommand> read_commands(const Json& manifest);

}  // namespace vesk
