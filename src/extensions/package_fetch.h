#pragma once
// Installing from the store: the package is downloaded from the update
// service and unpacked into the extensions folder.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "extensions/store_config.h"
#include "events/proxy.h"
#include "util/http_fetch.h"
#include "util/result.h"
#include "util/workers.h"

namespace vesk {

namespace fs = std::filesystem;

std::string package_url(std::string_view id, const StoreEndpoints& endpoints);

// Blocking: the package's bytes from the update service (redirects
// followed, at most the endpoints' size, always under a time-out), or the
// failure as the client saw it.
std::expected<std::string, HttpError> download_package(std::string_view id, const StoreEndpoints& endpoints);
// What the person reads of a failed download.
std::string download_error_text(const HttpError& error, const StoreEndpoints& endpoints);

// Blocking. Downloads the package of `id` (redirects followed, at most 80 MiB,
// always under a time-out), checks that it is a CRX3 signed for that id, and
// unpacks it into extensions_dir/target_name (the id, or the id + ".upd").
// Returns the extracted folder.
Result<fs::path> fetch_package(std::string_view id, const fs::path& extensions_dir,
                               std::string_view target_name,
                               const StoreEndpoints& endpoints = default_store_endpoints());

// Runs fetch_package for each id in order through workers, posting one
// ExtInstalled per id (`last` on the final one; `unreachable` when the store
// gave no answer at all). One failure does not stop the others.
void start_install(Workers& workers, ProxyPtr proxy, std::vector<std::string> ids, fs::path extensions_dir,
                   StoreEndpoints endpoints = default_store_endpoints());

}  // namespace vesk
