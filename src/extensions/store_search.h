#pragma once
// Searching the store: its public search page is fetched and the hits are
// read out of the HTML in two passes (links, then names and icons).
#include <string>
#include <string_view>
#include <vector>

#include "extensions/store_config.h"
#include "events/proxy.h"
#include "util/result.h"
#include "util/workers.h"

namespace vesk {

struct StoreHit {
  std::string id;
  std::string name;  // the store's name, else one made from the page slug
  std::string icon;  // absolute address on the image server, or empty
  bool operator==(const StoreHit&) const = default;
};

inline constexpr std::size_t kMaxStoreHits = 20;
inline constexpr std::size_t kMaxStoreNameBytes = 119;

// The hits of a search page, at most 20, in link order, without repeats.
std::vector<StoreHit> parse_store_page(std::string_view page, std::string_view image_origin);

// "Dark Reader" for the slug "dark-reader".
std::string name_from_slug(std::string_view slug);

std::string store_search_url(std::string_view query, std::string_view language_tag,
                             const StoreEndpoints& endpoints);

// Blocking: the hits, or the error's text, or "aucun résultat".
Result<std::vector<StoreHit>> search_store(std::string_view query, std::string_view interface_language,
                                           const StoreEndpoints& endpoints);

// Runs search_store through workers and posts one StoreResults with the
// query it was started with.
void start_store_search(Workers& workers, ProxyPtr proxy, std::string query, std::string interface_language,
                        StoreEndpoints endpoints = default_store_endpoints());

}  // namespace vesk
