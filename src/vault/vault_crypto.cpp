/*
 * Turns a password into a vault key, and seals, opens and hashes bytes with libsodium. derive_key
 * has check_costs refuse costs out of range before Argon2 reserves memory, then runs Argon2id with
 * the two block callbacks and mixes in the machine secret last, when one is given. The key it
 * returns is what aead_seal and aead_open take; both report failure as false. derive_key, the two
 * aead functions and sha256 start with crypto_init, so their callers need no set-up of their own.
 */
#include "vault/vault_crypto.h"

#include <argon2.h>
#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "vault/vault_texts.h"

namespace vesk {

namespace {

// Domain separation of the machine-secret mixing: fourteen letters and a zero.
// Changing it makes every bound vault unopenable.
constexpr std::uint8_t kMixConstant[15] = {'v', 'e', 's', 'k', '-', 'v', 'a', 'u',
                                           'l', 't', '-', 'm', 'i', 'x', 0};

// Argon2 memory as one block aligned for its 64-byte vector loads; a failed
// allocation becomes the memory error instead of a crash.
int allocate_blocks(std::uint8_t** memory, std::size_t bytes) {
  // aligned_alloc wants a size that is a multiple of the alignment, so the request is rounded up:
  // 100 bytes become 163 / 64 * 64 = 128.
  std::size_t rounded = (bytes + 63) / 64 * 64;
  *memory = static_cast<std::uint8_t*>(std::aligned_alloc(64, rounded));
  return *memory ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

void free_blocks(std::uint8_t* memory, std::size_t) { std::free(memory); }

}  // namespace

std::optional<std::string> check_costs(const Argon2Costs& c, std::size_t password_size) {
  // The product is taken in 64 bits because 8 * p_cost could wrap in 32 bits for a huge lane count
  // read from a file. Four lanes, for example, need an m_cost of at least 32.
  bool argon2_ok = c.m_cost >= 8 && std::uint64_t(c.m_cost) >= 8ull * c.p_cost && c.t_cost >= 1 &&
                   c.p_cost >= 1 && c.p_cost <= 0xFFFFFF && password_size < (1ull << 32);
  // Memory and passes are limited together as well as singly. kMaxWork is 16 * 131072 * 4 =
  // 8388608, so the full 1048576 KiB passes with 8 passes and is refused with 9, although 9 is far
  // below kMaxPasses.
  bool ours_ok = c.m_cost <= kMaxMemoryKib && c.t_cost <= kMaxPasses && c.p_cost <= kMaxLanes &&
                 std::uint64_t(c.m_cost) * c.t_cost <= kMaxWork;
  if (argon2_ok && ours_ok) return std::nullopt;
  return std::string(vault_text::kKdfParams);
}

Result<VaultKey> derive_key(std::string_view password, const Salt& salt, const Argon2Costs& costs,
                            const Secret* machine_secret) {
  crypto_init();
  if (auto err = check_costs(costs, password.size())) return fail(*err);

  VaultKey a;
  // Argon2 wants a mutable password pointer only for its optional wiping,
  // which stays off: the caller owns (and wipes) the password.
  Secret pwd(password);
  // The context takes a non-const salt pointer, hence the local copy; it has to outlive the
  // argon2_ctx call.
  Salt salt_copy = salt;
  argon2_context ctx{};
  ctx.out = a.data();
  ctx.outlen = static_cast<std::uint32_t>(a.size());
  ctx.pwd = reinterpret_cast<std::uint8_t*>(pwd.data());
  ctx.pwdlen = static_cast<std::uint32_t>(pwd.size());
  ctx.salt = salt_copy.data();
  ctx.saltlen = static_cast<std::uint32_t>(salt_copy.size());
  ctx.t_cost = costs.t_cost;
  ctx.m_cost = costs.m_cost;
  ctx.lanes = costs.p_cost;
  // Lanes can be filled in parallel; the result does not depend on it.
  unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  // Lanes are part of the result and must stay as given, while threads only set the speed: 4 lanes
  // on 2 cores run on 2 threads and give the same key. The floor of 1 above covers
  // hardware_concurrency returning 0 when it cannot tell.
  ctx.threads = std::min(costs.p_cost, hw);
  ctx.allocate_cbk = allocate_blocks;
  ctx.free_cbk = free_blocks;
  ctx.flags = ARGON2_DEFAULT_FLAGS;
  ctx.version = ARGON2_VERSION_13;
  int rc = argon2_ctx(&ctx, Argon2_id);
  if (rc != ARGON2_OK) {
    return fail(std::string(rc == ARGON2_MEMORY_ALLOCATION_ERROR ? vault_text::kKdfMemory
                                                                 : vault_text::kKdfParams));
  }
  // An unbound vault uses the Argon2 output as its key directly, so binding or detaching changes
  // the key even for the same password and salt.
  if (machine_secret == nullptr) return a;

  VaultKey key;
  crypto_hash_sha256_state st;
  crypto_hash_sha256_init(&st);
  // sizeof counts the closing zero, so 15 bytes go in. The order of the three updates is part of
  // the key: swapping them would give a different key for bound vaults.
  crypto_hash_sha256_update(&st, kMixConstant, sizeof kMixConstant);
  crypto_hash_sha256_update(&st, a.data(), a.size());
  crypto_hash_sha256_update(&st, machine_secret->bytes().data(), machine_secret->size());
  crypto_hash_sha256_final(&st, key.data());
  wipe_bytes(&st, sizeof st);
  return key;  // `a` is wiped as it goes out of scope
}

bool aead_seal(std::string& out, std::span<const std::uint8_t> plain, std::span<const std::uint8_t> ad,
          const Nonce& nonce, std::span<const std::uint8_t, 32> key) {
  crypto_init();
  if (plain.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX) return false;
  std::size_t at = out.size();
  // Growing `out` may move its buffer, so neither `plain` nor `ad` may point into it. What `out`
  // held before is kept, and the ciphertext starts at `at`.
  out.resize(at + plain.size() + kTagSize);
  unsigned long long written = 0;
  int rc = crypto_aead_xchacha20poly1305_ietf_encrypt(
      reinterpret_cast<unsigned char*>(out.data() + at), &written, plain.data(), plain.size(),
      ad.data(), ad.size(), nullptr, nonce.data(), key.data());
  if (rc != 0) {
    // Cuts back to the old length, so a failed seal leaves `out` as the caller passed it.
    out.resize(at);
    return false;
  }
  out.resize(at + static_cast<std::size_t>(written));
  return true;
}

bool aead_open(Secret& plain, std::span<const std::uint8_t> sealed, std::span<const std::uint8_t> ad,
          const Nonce& nonce, std::span<const std::uint8_t, 32> key) {
  crypto_init();
  // This check also keeps the subtraction below from wrapping. Exactly 16 bytes is accepted and
  // stands for an empty message; with fewer, `plain` keeps what it held.
  if (sealed.size() < kTagSize) return false;
  plain.wipe();
  plain.resize(sealed.size() - kTagSize);
  unsigned long long n = 0;
  int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
      reinterpret_cast<unsigned char*>(plain.data()), &n, nullptr, sealed.data(), sealed.size(),
      ad.data(), ad.size(), nonce.data(), key.data());
  if (rc != 0) {
    // A failed tag must not leave bytes that a caller could take for plaintext.
    plain.wipe();
    return false;
  }
  plain.resize(static_cast<std::size_t>(n));
  return true;
}

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data) {
  crypto_init();
  std::array<std::uint8_t, 32> out{};
  crypto_hash_sha256(out.data(), data.data(), data.size());
  return out;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    // High half first, so 0xA3 becomes "a3".
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
  return out;
}

Salt fresh_salt() {
  Salt s{};
  random_bytes(s);
  return s;
}

// seal_vault_file draws one per save. The same key serves many saves, and repeating a nonce under
// one key would break the cipher's secrecy; 24 random bytes make a repeat negligible.
Nonce fresh_nonce() {
  Nonce n{};
  random_bytes(n);
  return n;
}

}  // namespace vesk
