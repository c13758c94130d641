// The vault's wrap key in the Secret Service (GNOME Keyring, KWallet…),
// through libsecret. One item per user, found by its schema and attribute;
// its secret is the 32-byte key as 64 hexadecimal digits, kept in
// non-pageable memory by libsecret and wiped here after use.
#include "platform/secret_store.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>

namespace vesk {

namespace {

const SecretSchema* wrap_schema() {
  static const SecretSchema schema = {
      "org.vesk.VaultWrapKey",
      SECRET_SCHEMA_NONE,
      {
          {"usage", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
  };
  return &schema;
}

constexpr const char* kUsage = "coffre";
constexpr const char* kLabel = "vesk : clé de liaison du coffre";

struct PasswordFree {
  void operator()(gchar* p) const { secret_password_free(p); }
};
using Password = std::unique_ptr<gchar, PasswordFree>;

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool from_hex(const char* text, std::span<std::uint8_t, 32> out) {
  if (std::strlen(text) != 64) return false;
  for (std::size_t i = 0; i < 32; ++i) {
    int hi = hex_value(text[2 * i]), lo = hex_value(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<std::uint8_t>((hi << 4) | lo);
  }
  return true;
}

class LibsecretStore final : public SecretStore {
 public:
  WrapKeyStatus wrap_key(std::span<std::uint8_t, 32> out, bool create) override {
    // Two threads asking at once must not both create a key: the second
    // would orphan every vault sealed under the first.
    std::lock_guard lock(mu_);
    GError* raw = nullptr;
    Password found(secret_password_lookup_nonpageable_sync(wrap_schema(), nullptr, &raw, "usage",
                                                           kUsage, nullptr));
    Error error(raw);
    if (error) return WrapKeyStatus::Unavailable;  // no bus, no service, or refused
    if (found) {
      // An item that is not a key of ours is left alone rather than replaced:
      // replacing it would make vaults bound under it unopenable for good.
      return from_hex(found.get(), out) ? WrapKeyStatus::Found : WrapKeyStatus::Unavailable;
    }
    if (!create) return WrapKeyStatus::Missing;

    if (sodium_init() < 0) return WrapKeyStatus::Unavailable;
    std::array<std::uint8_t, 32> key{};
    randombytes_buf(key.data(), key.size());
    std::array<char, 65> hex{};
    sodium_bin2hex(hex.data(), hex.size(), key.data(), key.size());
    raw = nullptr;
    gboolean stored = secret_password_store_sync(wrap_schema(), SECRET_COLLECTION_DEFAULT, kLabel,
                                                 hex.data(), nullptr, &raw, "usage", kUsage, nullptr);
    Error store_error(raw);
    sodium_memzero(hex.data(), hex.size());
    if (!stored || store_error) {
      sodium_memzero(key.data(), key.size());
      return WrapKeyStatus::Unavailable;
    }
    std::memcpy(out.data(), key.data(), key.size());
    sodium_memzero(key.data(), key.size());
    return WrapKeyStatus::Created;
  }

 private:
  std::mutex mu_;
};

}  // namespace

std::unique_ptr<SecretStore> make_system_secret_store() { return std::make_unique<LibsecretStore>(); }

}  // namespace vesk
