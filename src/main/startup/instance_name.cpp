/*
 * Derives a short, fixed-length name from a data folder's path, so that processes started on the
 * same path compute the same name and can find each other.
 */
#include "main/startup/instance_name.h"

#include <sodium.h>

#include "util/text.h"

namespace vesk {

namespace {
std::string digest_name(std::string_view text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "vesk-";
  for (int i = 0; i < 6; ++i) {
    // High half first: the byte 0xA3 is written as "a3".
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}
}  // namespace

std::string instance_name(const std::filesystem::path& data_root) {
  return digest_name(data_root.native());
}

std::string windows_pipe_name(std::string_view data_root_utf8) {
  return "\\\\.\\pipe\\" + digest_name(unicode_lower(data_root_utf8));
}

}  // namespace vesk
