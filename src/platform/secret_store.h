#pragma once
// The per-user key store that binds the vault to this user account. The
// store keeps one 32-byte wrap key per user; the vault uses it to seal its
// machine secret, so that a copied vault file does not open under another
// account or on another computer.
#include <cstdint>
#include <memory>
#include <span>

namespace vesk {

enum class WrapKeyStatus {
  Found,        // the existing key was written to `out`
  Created,      // none existed; a new one was made, stored and written to `out`
  Missing,      // none exists and `create` was not set
  Unavailable,  // no key store is reachable (no session bus, no keyring, refused)
};

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Fills `out` with the user's wrap key. `out` is the caller's buffer (it
  // wipes it); the store keeps no copy of its own. Called from worker threads
  // as well as from the UI thread, never from two threads at once for the
  // same store unless the implementation says it is safe.
  virtual WrapKeyStatus wrap_key(std::span<std::uint8_t, 32> out, bool create) = 0;
};

// The running system's store (the Secret Service through libsecret on Linux).
// Implemented by the platform backend; never fails to construct: a store that
// cannot be reached answers Unavailable.
std::unique_ptr<SecretStore> make_system_secret_store();

}  // namespace vesk
