/*
 * Builds the per-run id from libsodium's random bytes and packs it with the fixed name and icon
 * into a label.
 */
#include "audio/stream_label.h"

#include <sodium.h>

#include <array>

namespace vesk {

std::string new_run_id() {
  std::array<unsigned char, 6> bytes{};
  if (sodium_init() < 0) return "000000000000";
  randombytes_buf(bytes.data(), bytes.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    // High half first: 0xa7 gives "a7".
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

StreamLabel stream_label(std::string run_id) { return {kStreamAppName, kStreamIconName, std::move(run_id)}; }

}  // namespace vesk
