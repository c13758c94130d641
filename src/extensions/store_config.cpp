#include "extensions/store_config.h"

#include "util/white_space.h"

namespace vesk {

const StoreEndpoints& default_store_endpoints() {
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

std::string store_language_tag(std::string_view interface_language) {
  if (interface_language == "zh") return "zh-CN";
  if (interface_language == "pt") return "pt-BR";
  return std::string(interface_language);
}

std::string encode_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : trim_white_space(text)) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0f];
    }
  }
  return out;
}

}  // namespace vesk
