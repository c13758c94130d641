#pragma once
// What an extension's pages and API see of it: which of its files a web
// page may load, the generated background page, and its messages.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace vesk {

namespace fs = std::filesystem;

// The address of the page the engine runs an extension's background in.
inline constexpr std::string_view kBackgroundPage = "_generated_background_page.html";

// Whether a page at `page_url` (not the extension's own) may load `path`
// (no leading "/"): listed in "web_accessible_resources" (the list of globs
// of the older manifests, or entries whose "matches" cover the page).
bool is_web_accessible(const Json& manifest, std::string_view path, std::string_view page_url);

// The background page: the manifest's own page, or a page running its
// background scripts, or its service worker's script as a page script (as
// a module when it says "type": "module"). Nothing when there is no
// background, or it names its own page (served as a file).
std::optional<std::string> background_page_html(const Json& manifest);
// The page address (relative) the background runs at, or nothing.
std::optional<std::string> background_page_path(const Json& manifest);

// The extension's messages for getMessage: keys lower-cased, the first
// language of `languages` that defines a key wins. Locale names that could
// leave the folder are skipped.
Json read_messages(const fs::path& folder, const std::vector<std::string>& languages);

}  // namespace vesk
