#pragma once
// The icon of an extension's bar button, chosen from its manifest.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.h"

namespace vesk {

namespace fs = std::filesystem;

// The icon path the manifest gives for a 32-pixel button: "action", then
// "browser_action" (or "page_action") default_icon, then "icons"; of several sizes the one
// closest to 32, a larger one preferred.
std::optional<std::string> action_icon_path(const Json& manifest);

// The chosen icon as a data: address; nothing when there is none, it is not
// an image type, it is larger than 1 MiB or it lies outside the folder.
std::optional<std::string> action_icon_data_url(const fs::path& folder);

// An icon the extension names at run time (action.setIcon's `path`: one
// path, or sizes to paths, chosen as above), under the same rules.
std::optional<std::string> icon_file_data_url(const fs::path& folder, const Json& path);

// An icon the extension drew (action.setIcon's `imageData`, turned into a
// PNG in its page): a base64 PNG data: address of at most 2 MiB of text.
bool is_icon_data_url(std::string_view url);

// A badge colour as the bar draws it: "#rrggbbaa" from [r, g, b, a] or
// "#rgb", "#rrggbb", "#rrggbbaa"; a colour name as it is; nothing for
// anything else.
std::optional<std::string> badge_color(const Json& color);

}  // namespace vesk
