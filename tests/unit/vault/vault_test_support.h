#pragma once
// Shared pieces of the vault tests: a temporary data folder, a key store
// that lives in memory, quick Argon2 costs, and the fixtures made by
// tests/data/vault/make_fixtures.py with an independent implementation.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <string>

#include "platform/secret_store.h"
#include "util/files.h"
#include "util/json.h"
#include "vault/vault_crypto.h"

namespace vesk::test {

namespace fs = std::filesystem;

// Small enough to keep a derivation to a few milliseconds.
inline constexpr Argon2Costs kQuickCosts{64, 1, 1};

inline fs::path fixture(const std::string& name) {
  return fs::path(VESK_TEST_DATA) / "vault" / name;
}

inline Json expected() {
  auto text = read_file(fixture("expected.json"));
  EXPECT_TRUE(text.has_value());
  auto j = parse_json(text.value_or("{}"));
  EXPECT_TRUE(j.has_value());
  return j.value_or(Json::object());
}

inline std::string unhex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("vesk-vault-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& path() const { return dir_; }
  fs::path vault() const { return dir_ / "coffre.vesk"; }

 private:
  fs::path dir_;
};

// The user's key store, in memory. `available` false stands for a session
// with no Secret Service.
class FakeSecretStore final : public SecretStore {
 public:
  bool available = true;
  std::optional<std::array<std::uint8_t, 32>> key;
  int lookups = 0, creations = 0;

  WrapKeyStatus wrap_key(std::span<std::uint8_t, 32> out, bool create) override {
    ++lookups;
    if (!available) return WrapKeyStatus::Unavailable;
    if (!key) {
      if (!create) return WrapKeyStatus::Missing;
      std::array<std::uint8_t, 32> k{};
      for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(0xA0 + i);
      key = k;
      ++creations;
      std::copy(key->begin(), key->end(), out.begin());
      return WrapKeyStatus::Created;
    }
    std::copy(key->begin(), key->end(), out.begin());
    return WrapKeyStatus::Found;
  }
};

}  // namespace vesk::test
