// Any text to clean gives a text back; cleaning a clean link changes
// nothing; every input also goes through the address-field rules and the
// site keys, which read the same outside text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "util/address.h"
#include "util/clean_link.h"
#include "util/site.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string once = vesk::clean_link(input);
  if (once != input && vesk::clean_link(once) != once) std::abort();
  if (vesk::address_for(input, "https://search.test/?q=").empty()) std::abort();
  (void)vesk::normalize_address(input);
  (void)vesk::site_from_text(input);
  (void)vesk::site_of(input);
  return 0;
}
