#pragma once
// Binding the vault to this user account. The machine secret mixed into a
// bound vault's key is stored in the file only sealed under the user's wrap
// key, which lives in the system's key store; another account or another
// computer has no such key and cannot unseal it.
#include <optional>
#include <string>
#include <string_view>

#include "platform/secret_store.h"
#include "vault/secret.h"

namespace vesk {

inline constexpr std::size_t kMachineSecretSize = 32;
inline constexpr std::size_t kMaxProtectedSize = 4096;

// A new 32-byte machine secret from the system's random generator.
Secret make_machine_secret();

// nonce(24) ‖ XChaCha20-Poly1305(secret) ‖ tag(16), under the wrap key, with a
// fixed 17-byte constant as associated data. The wrap key is created on first
// use. Nothing when there is no store, or it cannot be reached or refuses.
std::optional<std::string> protect_secret(SecretStore* store, const Secret& secret);
// The secret back, or nothing when there is no store, no wrap key, or the
// blob was not sealed under this user's key.
std::optional<Secret> unprotect_secret(SecretStore* store, std::string_view blob);

// Whose a sealed machine secret is, as far as this account can tell: its
// wrap key opens it (this account), or this account has no wrap key or one
// that does not open it (another account or computer); unknown while the
// key store cannot be reached.
enum class SealOwner { ThisAccount, OtherAccount, Unknown };
SealOwner seal_owner(SecretStore* store, std::string_view blob);

}  // namespace vesk
