#pragma once
// Links to installers and archives: a click on one is fetched by vesk's own
// downloader instead of the engine.
#include <string_view>

namespace vesk {

// An http(s) address whose path (lower-cased, cut before "?" or "#") ends in
// one of the installer or archive extensions.
bool is_file_link(std::string_view url);

// An address the direct downloader may fetch: at least 4 characters,
// starting with "http".
bool is_direct_url(std::string_view url);

}  // namespace vesk
