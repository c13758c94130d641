#pragma once
// "coffre.vesk": reading, opening and writing the vault file.
//
// Version 2 (the only one written), little-endian:
//   0 magic "VESKVLT2" | 8 bound flag (bit 0) | 9 m_cost | 13 t_cost | 17 p_cost
//   21 salt(16) | 37 nonce(24) | 61 L | 65 protected machine secret (L ≤ 4096)
//   65+L ciphertext | tag(16). The whole header is the associated data.
// Version 1 (read, upgraded at the first unlock):
//   0 magic "VESKVLT1" | 8 salt(16) | 24 nonce(24) | 48 ciphertext | tag(16);
//   fixed costs 65536 KiB / 3 / 1, never bound, no associated data.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/secret_store.h"
#include "util/result.h"
#include "vault/entry.h"
#include "vault/vault_crypto.h"

namespace vesk {

namespace fs = std::filesystem;

inline constexpr std::size_t kV2FixedHeader = 65;
inline constexpr std::size_t kV1Header = 48;
// No vault of saved logins comes near this; a larger file is not ours.
inline constexpr std::size_t kMaxVaultFile = std::size_t(256) << 20;

struct VaultHeader {
  int version = 2;
  bool bound = false;
  Argon2Costs costs;
  Salt salt{};
  Nonce nonce{};
  std::string protected_secret;  // empty when not bound
  std::size_t header_len = 0;    // offset of the ciphertext
};

// The header checks: version 2 longer than 80 bytes with L ≤ 4096 and the
// file at least 65 + L long; version 1 at least 64 bytes. Anything else is the
// damaged-file text.
Result<VaultHeader> parse_header(std::string_view file);

struct HeaderPeek {
  Salt salt{};
  bool bound = false;
};
// Salt and bound flag of the file; zeros and false on any failure.
HeaderPeek peek_header(const fs::path& path);

struct LoadedVault {
  VaultHeader header;
  std::optional<Secret> machine_secret;  // when bound
  VaultKey key;
  std::vector<Entry> entries;
};

// Opens the vault with the master password. Errors are the vault's texts in
// the order: not found, damaged, other machine, key derivation, wrong
// password, unreadable.
Result<LoadedVault> load_vault(const fs::path& path, std::string_view password, SecretStore* store);

// Decrypts the file of a parsed header with a known key and reads the entry
// list (wrong password, unreadable).
Result<std::vector<Entry>> open_with_key(std::string_view file, const VaultHeader& header,
                                         const VaultKey& key);

// What a save needs of the key: the key and what it was made from.
struct KeyMaterial {
  const VaultKey& key;
  const Salt& salt;
  Argon2Costs costs;
  bool bound = false;
  const Secret* machine_secret = nullptr;
  // The machine secret as the key store sealed it, when already known: a
  // save then writes it as it is and never waits on the key store.
  std::string_view sealed_secret;
};

// The bytes of a version 2 file with a fresh nonce (and, when bound, the
// sealed machine secret: the one given, else sealed afresh by the store), or
// the save error text.
Result<std::string> seal_vault_file(const std::vector<Entry>& entries, const KeyMaterial& key,
                                    SecretStore* store);
// seal_vault_file, then an atomic replacement of the file (temporary file,
// flush, rename): a failed save leaves the previous file whole.
Result<void> write_vault_file(const fs::path& path, const std::vector<Entry>& entries,
                              const KeyMaterial& key, SecretStore* store);

}  // namespace vesk
