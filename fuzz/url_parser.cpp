// Any bytes, with and without a base: the parser gives a failure or an
// address, and an address reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "util/url/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first line, when there is one, is the base.
  std::optional<vesk::Url> base;
  if (auto nl = input.find('\n'); nl != std::string_view::npos && nl < 64) {
    if (auto b = vesk::parse_url(input.substr(0, nl))) base = std::move(*b);
    input.remove_prefix(nl + 1);
  }
  auto url = vesk::parse_url(input, base ? &*base : nullptr);
  if (!url) return 0;
  const std::string href = url->href();
  auto again = vesk::parse_url(href);
  if (!again || again->href() != href) std::abort();
  (void)url->origin();
  return 0;
}
