#pragma once
// Per-extension site access: the manifest is rewritten so the extension only
// reaches the sites the user allowed, and the manifest as installed is kept
// beside it in "manifest.orig.json" until all sites are allowed again.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace vesk {

namespace fs = std::filesystem;

// One of "<all_urls>", "*://*/*", "*://*/", "http://*/*", "http://*/",
// "https://*/*", "https://*/".
bool is_all_sites(std::string_view pattern);

// "<all_urls>" or any text containing "://"; anything else is a permission name.
bool is_host_pattern(std::string_view pattern);

// The host part after "://" with its leading "*." and "*" removed; nothing
// for a pattern without "://" or with an empty host.
std::optional<std::string> pattern_site(std::string_view pattern);

// Rewrites one pattern list for the allowed sites; nothing when `value` is
// not an array. All-sites patterns become an exact and a sub-domain pattern
// per allowed site; host patterns stay when their site is allowed or is a
// sub-domain of one; other texts stay only with `keep_other`.
std::optional<Json> restrict_patterns(const Json& value, const std::vector<std::string>& allowed,
                                      bool keep_other);

// With a site list, restricts the folder's manifest (keeping the original);
// without one, puts the original manifest back. Errors are the system's text,
// or "manifest.json manquant" when the original manifest cannot be read.
Result<void> apply_site_access(const fs::path& folder,
                               const std::optional<std::vector<std::string>>& sites);

}  // namespace vesk
