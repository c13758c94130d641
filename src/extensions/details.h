#pragma once
// The detail object the extensions page shows for one extension.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace vesk {

namespace fs = std::filesystem;

// Keys: desc, perms, allSites, sites, size, changed, local, mv, custom.
// Null when the folder has no manifest.json. Describes the manifest as
// installed ("manifest.orig.json" while a restriction is applied). The
// description is localised over `interface_language`, the default locale,
// "en", then "fr". `custom` is the extension's allowed-site list, if any.
Json extension_details(const fs::path& folder, std::string_view interface_language,
                       const std::optional<std::vector<std::string>>& custom);

}  // namespace vesk
