/*
 * Supplies the store's addresses and prepares the texts that go into requests to it.
 */
#include "extensions/store_config.h"

#include "util/text.h"

#include "util/white_space.h"

namespace vesk {

const StoreEndpoints& default_store_endpoints() {
  // Built on the first call and alive until the program ends, so the returned reference stays
  // valid. Members not named here keep their defaults from StoreEndpoints.
  static const StoreEndpoints endpoints{
      .search_origin = "https://chromewebstore.google.com",
      .update_origin = "https://clients2.google.com",
      .image_origin = "https://lh3.googleusercontent.com",
  };
  return endpoints;
}

std::string store_detail_url(std::string_view id, const StoreEndpoints& endpoints) {
  return endpoints.search_origin + "/detail/" + std::string(id);
}

// Only the bare codes "zh" and "pt" gain a region; a tag such as "zh-TW" passes unchanged.
std::string store_language_tag(std::string_view interface_language) {
  if (interface_language == "zh") return "zh-CN";
  if (interface_language == "pt") return "pt-BR";
  return std::string(interface_language);
}

// Trimming comes first, because encoding would turn the outer blanks into percent codes.
std::string encode_component(std::string_view text) {
  return percent_encode_unreserved(trim_white_space(text));
}

}  // namespace vesk
