#include "favs/favs.h"

#include "util/address.h"
#include "util/white_space.h"

namespace vesk {

std::string display_name(std::string_view name, std::string_view url) {
  std::string_view t = trim_white_space(name);
  if (!t.empty()) return std::string(t.substr(0, 60));
  auto host = host_of(url);
  if (!host || host->empty()) return "Site";
  std::string h = *host;
  if (h.starts_with("www.")) h.erase(0, 4);
  h = h.substr(0, h.find('.'));
  if (!h.empty() && h[0] >= 'a' && h[0] <= 'z') h[0] = static_cast<char>(h[0] - 'a' + 'A');
  return h.empty() ? "Site" : h;
}

}  // namespace vesk
