/*
 * Seals a secret under a wrap key fetched from the key store, opens it again, and tells whether
 * this account's key fits a given blob. Both readers go through open_seal, which undoes the layout
 * protect_secret writes. The wrap key is fetched anew on each call and zeroed when its VaultKey
 * goes out of scope.
 */
#include "vault/binding.h"

#include <cstring>

#include "vault/vault_crypto.h"

namespace vesk {

namespace {

// Associated data of every sealed machine secret; seventeen letters, the same
// in every installation. Changing it makes every bound vault unopenable.
constexpr std::string_view kWrapConstant = "vesk-coffre-wrap1";
static_assert(kWrapConstant.size() == 17);

}  // namespace

Secret make_machine_secret() {
  Secret s;
  s.resize(kMachineSecretSize);
  random_bytes({reinterpret_cast<std::uint8_t*>(s.data()), s.size()});
  return s;
}

std::optional<std::string> protect_secret(SecretStore* store, const Secret& secret) {
  if (store == nullptr) return std::nullopt;
  VaultKey wrap;
  auto status = store->wrap_key(wrap.bytes, /*create=*/true);
  if (status != WrapKeyStatus::Found && status != WrapKeyStatus::Created) return std::nullopt;
  Nonce nonce = fresh_nonce();
  // The nonce goes first and aead_seal appends after it: a 32-byte secret gives 24 + 32 + 16 = 72
  // bytes.
  std::string blob(reinterpret_cast<const char*>(nonce.data()), nonce.size());
  if (!aead_seal(blob, secret.bytes(), as_bytes(kWrapConstant), nonce, wrap.bytes)) return std::nullopt;
  return blob;
}

namespace {

// The secret of a blob sealed under wrap, or nothing.
std::optional<Secret> open_seal(const VaultKey& wrap, std::string_view blob) {
  // Below 24 + 16 = 40 bytes, the memcpy and substr would run past the blob.
  if (blob.size() < Nonce{}.size() + kTagSize) return std::nullopt;
  Nonce nonce{};
  std::memcpy(nonce.data(), blob.data(), nonce.size());
  Secret out;
  if (!aead_open(out, as_bytes(blob.substr(nonce.size())), as_bytes(kWrapConstant), nonce, wrap.bytes))
    return std::nullopt;
  return out;
}

}  // namespace

std::optional<Secret> unprotect_secret(SecretStore* store, std::string_view blob) {
  // A blob too short is refused before the key store is asked.
  if (store == nullptr || blob.size() < Nonce{}.size() + kTagSize) return std::nullopt;
  VaultKey wrap;
  // Never creates: a new key could not open an existing blob.
  if (store->wrap_key(wrap.bytes, /*create=*/false) != WrapKeyStatus::Found) return std::nullopt;
  return open_seal(wrap, blob);
}

SealOwner seal_owner(SecretStore* store, std::string_view blob) {
  if (store == nullptr) return SealOwner::Unknown;
  VaultKey wrap;
  switch (store->wrap_key(wrap.bytes, /*create=*/false)) {
    case WrapKeyStatus::Found:
      // A truncated or altered blob also counts as OtherAccount.
      return open_seal(wrap, blob) ? SealOwner::ThisAccount : SealOwner::OtherAccount;
    case WrapKeyStatus::Missing:
      return SealOwner::OtherAccount;
    default:
      return SealOwner::Unknown;
  }
}

}  // namespace vesk
