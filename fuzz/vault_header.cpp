// The vault file's header reader, and opening with a fixed key, on any bytes:
// never a crash, and an accepted header always lies inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vault/binding.h"
#include "vault/vault_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view file(reinterpret_cast<const char*>(data), size);
  auto header = vesk::parse_header(file);
  if (!header) return 0;
  if (header->header_len > size || header->protected_secret.size() > vesk::kMaxProtectedSize) std::abort();
  // No Argon2 here: the costs may be anything; decrypt with a fixed key.
  vesk::VaultKey key;
  key.bytes.fill(0x42);
  (void)vesk::open_with_key(file, *header, key);
  return 0;
}
