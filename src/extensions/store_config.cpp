/*
 * Supplies the store's addresses and the small conversions needed to build requests to it. The
 * default endpoints are one shared constant object, and the loopback variant is a changed copy of
 * it, so the defaults are never altered.
 */
#include "extensions/store_config.h"

#include "util/text.h"

#include "util/white_space.h"

namespace vesk {

const StoreEndpoints& default_store_endpoints() {
  // Built on the first call; the time-outs and size limit not named here come from the struct's
  // own initialisers.
  static const StoreEndpoints endpoints{
      .search_origin = "https://chromewebstore.google.com",
      .update_origin = "https://clients2.google.com",
      .image_origin = "https://lh3.googleusercontent.com",
  };
  return endpoints;
}

std::optional<StoreEndpoints> loopback_store_endpoints(std::string_view origin) {
  for (std::string_view host : {"http://127.0.0.1:", "http://localhost:", "http://[::1]:"}) {
    if (!origin.starts_with(host)) continue;
    std::string_view port = origin.substr(host.size());
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    StoreEndpoints e = default_store_endpoints();
    e.search_origin = e.update_origin = e.image_origin = std::string(origin);
    return e;
  }
  return std::nullopt;
}

std::string store_detail_url(std::string_view id, const StoreEndpoints& endpoints) {
  return endpoints.search_origin + "/detail/" + std::string(id);
}

std::string store_language_tag(std::string_view interface_language) {
  // Codes other than these two are passed on unchanged.
  if (interface_language == "zh") return "zh-CN";
  if (interface_language == "pt") return "pt-BR";
  return std::string(interface_language);
}

std::string encode_component(std::string_view text) {
  return percent_encode_unreserved(trim_white_space(text));
}

}  // namespace vesk
