#pragma once
// Where the store lives and how long we wait for it. The three origins are
// read from this one place, so the whole client (search, install, update and
// the detail-page link) can be pointed at another server — tests point it at
// a loopback server.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// Largest package read from the update service (80 MiB).
inline constexpr std::size_t kMaxPackageBytes = 83886080;

struct StoreEndpoints {
  std::string search_origin;  // the public search and detail pages
  std::string update_origin;  // the update service that serves packages
  std::string image_origin;   // the image server behind the search hits' icons

  // Every network job has a time-out, so a stalled server can never keep the
  // install or update busy for ever.
  std::chrono::milliseconds connect_timeout{15000};
  std::chrono::milliseconds page_timeout{20000};      // search page, update answer
  // A package download that receives nothing for this long is cut; the
  // whole download is bounded too, generously enough for a slow line.
  std::chrono::milliseconds stall_timeout{60000};
  std::chrono::milliseconds package_timeout{30 * 60000};
  // Largest package read from the update service.
  std::size_t max_package_bytes = kMaxPackageBytes;
};

const StoreEndpoints& default_store_endpoints();

// The environment variable that points the running program at a store on
// this machine (the end-to-end tests' server), and the endpoints it gives:
// all three origins at that address. Only "http://127.0.0.1:<port>",
// "http://localhost:<port>" or "http://[::1]:<port>" is taken; anything
// else leaves the real store in place.
inline constexpr const char* kStoreOriginVariable = "VESK_STORE_ORIGIN";
std::optional<StoreEndpoints> loopback_store_endpoints(std::string_view origin);

inline constexpr std::string_view kStoreUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/140.0.0.0 Safari/537.36";
inline constexpr std::string_view kStoreProductVersion = "140.0.0.0";


// The store's page for one extension (`ext.store`).
std::string store_detail_url(std::string_view id,
                             const StoreEndpoints& endpoints = default_store_endpoints());

// The language tag the store expects for an interface language code.
std::string store_language_tag(std::string_view interface_language);

// Percent-encoding of a query value: white space trimmed at both ends, then
// every byte other than ASCII letters, digits and "-._~" written as %XX.
std::string encode_component(std::string_view text);

}  // namespace vesk
