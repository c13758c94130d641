#include "vault/secret.h"

#include <sodium.h>

#include <cstdlib>
#include <mutex>

namespace vesk {

void crypto_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Without a working library nothing in the vault can be trusted; this
    // only fails when the system's random source is missing.
    if (sodium_init() < 0) std::abort();
  });
}

void wipe_bytes(void* p, std::size_t n) noexcept {
  if (p != nullptr && n != 0) sodium_memzero(p, n);
}

void wipe_string(std::string& s) noexcept {
  // Growing to the capacity never reallocates; it lets us zero every byte the
  // string may have held, the inline buffer of a short string included.
  s.resize(s.capacity());
  wipe_bytes(s.data(), s.size());
  s.clear();
}

void random_bytes(std::span<std::uint8_t> out) noexcept {
  crypto_init();
  randombytes_buf(out.data(), out.size());
}

bool Secret::equals(std::string_view other) const noexcept {
  if (other.size() != buf_.size()) return false;
  if (other.empty()) return true;
  return sodium_memcmp(buf_.data(), other.data(), other.size()) == 0;
}

}  // namespace vesk
