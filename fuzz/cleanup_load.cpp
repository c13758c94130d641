// Any bytes as a-nettoyer.json: reading never crashes; what is kept is
// capped, holds only origins the browser itself records, and reads back the
// same after a save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cleanup/cleanup_file.h"
#include "cleanup/origins.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  vesk::ParsedCleanup parsed = vesk::parse_cleanup(input);
  if (parsed.origins.size() > vesk::kMaxRecordedOrigins) std::abort();
  for (const std::string& o : parsed.origins)
    if (!vesk::is_recordable_origin(o) || o.size() > vesk::kMaxOriginBytes) std::abort();
  const std::string text = vesk::cleanup_text(parsed.origins);
  vesk::ParsedCleanup again = vesk::parse_cleanup(text);
  if (!again.complete || again.origins != parsed.origins || vesk::cleanup_text(again.origins) != text)
    std::abort();
  return 0;
}
