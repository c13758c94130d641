#pragma once
// The icon of an extension's bar button, chosen from its manifest.
#include <filesystem>
#include <optional>
#include <string>

#include "util/json.h"

namespace vesk {

namespace fs = std::filesystem;

// The icon path the manifest gives for a 32-pixel button: "action", then
// "browser_action" default_icon, then "icons"; of several sizes the one
// closest to 32, a larger one preferred.
std::optional<std::string> action_icon_path(const Json& manifest);

// The chosen icon as a data: address; nothing when there is none, it is not
// an image type, it is larger than 1 MiB or it lies outside the folder.
std::optional<std::string> action_icon_data_url(const fs::path& folder);

}  // namespace vesk
