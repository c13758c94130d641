#pragma once
// The vault's cryptography: Argon2id key derivation (with the optional mixing
// of the machine secret), XChaCha20-Poly1305 sealing, SHA-256.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/result.h"
#include "vault/secret.h"

namespace vesk {

using Salt = std::array<std::uint8_t, 16>;
using Nonce = std::array<std::uint8_t, 24>;
inline constexpr std::size_t kTagSize = 16;

struct Argon2Costs {
  std::uint32_t m_cost = 0;  // KiB
  std::uint32_t t_cost = 0;  // passes
  std::uint32_t p_cost = 0;  // lanes
  bool operator==(const Argon2Costs&) const = default;
};

// A key made by this program: 128 MiB, 4 passes, 1 lane.
inline constexpr Argon2Costs kDefaultCosts{131072, 4, 1};
// Fixed costs of the first file version.
inline constexpr Argon2Costs kVersion1Costs{65536, 3, 1};

// Costs come from the file header, which anyone can edit. Beyond these limits
// a damaged or hostile file could hold the program for hours or exhaust the
// memory, so it is refused instead. The limits stay far above what this
// program writes (8 times the memory, 16 times the passes, 16 times the work).
inline constexpr std::uint32_t kMaxMemoryKib = 1u << 20;  // 1 GiB
inline constexpr std::uint32_t kMaxPasses = 64;
inline constexpr std::uint32_t kMaxLanes = 64;
inline constexpr std::uint64_t kMaxWork =
    16ull * kDefaultCosts.m_cost * kDefaultCosts.t_cost;  // KiB × passes

// Empty when Argon2 accepts the costs and they stay within our limits,
// otherwise the key-derivation error text.
std::optional<std::string> check_costs(const Argon2Costs& costs, std::size_t password_size);

// Argon2id v0x13, 32 bytes, no secret value, no associated data; then, with a
// machine secret S: key = SHA-256(C ‖ A ‖ S) with the fixed mixing constant C.
// Errors are the key-derivation texts.
Result<VaultKey> derive_key(std::string_view password, const Salt& salt, const Argon2Costs& costs,
                            const Secret* machine_secret);

// XChaCha20-Poly1305: ciphertext followed by the 16-byte tag, appended to out.
// False when the message is longer than the cipher allows.
bool aead_seal(std::string& out, std::span<const std::uint8_t> plain, std::span<const std::uint8_t> ad,
          const Nonce& nonce, std::span<const std::uint8_t, 32> key);
// Opens ciphertext‖tag into `plain`; false when shorter than a tag or the tag
// does not match (the comparison is constant-time).
bool aead_open(Secret& plain, std::span<const std::uint8_t> sealed, std::span<const std::uint8_t> ad,
          const Nonce& nonce, std::span<const std::uint8_t, 32> key);

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data);
std::string to_hex(std::span<const std::uint8_t> bytes);

Salt fresh_salt();
Nonce fresh_nonce();

inline std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace vesk
