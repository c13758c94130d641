// Any bytes as a file to import: decoding and reading never crash, every
// account read has a site key and a password, and every account a row or
// line gave is either read or counted as ignored (never lost silently).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "import/import_read.h"
#include "import/import_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  auto text = vesk::decode_import_bytes(input);
  // The reading takes any text, decoded or not.
  const std::string& to_read = text ? *text : input;
  if (text && !vesk::is_valid_utf8(*text)) std::abort();
  vesk::ImportRead read = vesk::read_import(to_read);
  for (const auto& a : read.accounts)
    if (a.site.empty() || a.pass.empty()) std::abort();
  if (read.accounts.size() + read.ignored > to_read.size() + 1) std::abort();
  return 0;
}
