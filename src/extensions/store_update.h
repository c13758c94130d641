#pragma once
// Checking the store for newer versions of installed extensions; a newer
// package is unpacked beside the installed copy, as "<id>.upd", and swapped
// in at the next start.
#include <compare>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extensions/store_config.h"
#include "extensions/store_events.h"
#include "events/proxy.h"
#include "util/workers.h"

namespace vesk {

namespace fs = std::filesystem;

// Dotted versions compared piece by piece as unsigned numbers (a piece that
// is not a plain decimal number counts as 0); when one is a prefix of the
// other, the longer one is greater.
std::strong_ordering compare_versions(std::string_view a, std::string_view b);

// The version attribute of the first <updatecheck> tag of the service's
// answer, or nothing (no update offered).
std::optional<std::string> parse_update_answer(std::string_view answer);

std::string update_check_url(std::string_view id, std::string_view installed_version,
                             const StoreEndpoints& endpoints);

// Blocking: asks the service about one extension and stages a newer version.
UpdateOutcome check_for_update(std::string_view id, std::string_view installed_version,
                               const fs::path& extensions_dir, const StoreEndpoints& endpoints);

// Checks each (id, installed version) in order through workers and
// posts one ExtUpdateResult per extension (`last` on the final one).
void start_update_check(Workers& workers, ProxyPtr proxy, std::vector<std::pair<std::string, std::string>> installed,
                        fs::path extensions_dir, StoreEndpoints endpoints = default_store_endpoints());

}  // namespace vesk
