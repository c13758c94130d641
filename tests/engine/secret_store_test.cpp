// The vault's wrap key in a real Secret Service (gnome-keyring, started for
// the test session by scripts/test.sh).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "platform/secret_store.h"
#include <filesystem>
#include <unistd.h>

#include "vault/binding.h"
#include "vault/vault_commands.h"
#include "vault/vault_jobs.h"
#include "vault/vault_state.h"

namespace vesk {
namespace {

TEST(SecretService, KeepsOneWrapKeyPerUser) {
  // Only the presence of VESK_KEYRING_TEST counts, so an empty value still runs the test. Without
  // it there may be no Secret Service to talk to, and the run is skipped instead of failing.
  if (!std::getenv("VESK_KEYRING_TEST")) GTEST_SKIP() << "no keyring started for this run";
  auto store = make_system_secret_store();
  ASSERT_TRUE(store);
  std::array<std::uint8_t, 32> first{}, again{};
  WrapKeyStatus made = store->wrap_key(first, true);
  // Both answers are accepted because the keyring may already hold a key from an earlier test or
  // run. The second call passes false and must find the key this one left.
  ASSERT_TRUE(made == WrapKeyStatus::Created || made == WrapKeyStatus::Found);
  EXPECT_EQ(store->wrap_key(again, false), WrapKeyStatus::Found);
  EXPECT_EQ(first, again);
  // Both arrays start zeroed, so they would also match if the store reported success without
  // filling them. This check rules that out.
  EXPECT_NE(first, (std::array<std::uint8_t, 32>{}));
}

TEST(SecretService, BindsUnlocksAndDetachesAVault) {
  if (!std::getenv("VESK_KEYRING_TEST")) GTEST_SKIP() << "no keyring started for this run";
  auto store = make_system_secret_store();
  // The process id keeps two runs on one machine out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("vesk-bind-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "coffre.vesk";
  TimePoint now = Clock::now();
  VaultState v = prepare_vault_state(file, now);
  run_inline(v, begin_create(v, "cheval-batterie"), store.get(), now);
  ASSERT_TRUE(v.unlocked) << v.vault_error.value_or("");
  run_inline(v, begin_bind(v, "cheval-batterie", true, now), store.get(), now);
  EXPECT_TRUE(v.bound) << v.vault_error.value_or("");
  vault_lock(v);

  // Bound: the password opens it here, with the key from the keyring.
  VaultState again = prepare_vault_state(file, now);
  // This state is built from the file alone, so the binding must have been written to disk and not
  // just kept in v.
  EXPECT_TRUE(again.bound);
  run_inline(again, begin_unlock(again, "cheval-batterie", now), store.get(), now);
  EXPECT_TRUE(again.unlocked) << again.vault_error.value_or("");
  // Without the keyring the same password is not enough.
  VaultState elsewhere = prepare_vault_state(file, now);
  // A null store stands for a machine without the keyring: nothing can supply the wrap key, so the
  // right password must fail.
  run_inline(elsewhere, begin_unlock(elsewhere, "cheval-batterie", now), nullptr, now);
  EXPECT_FALSE(elsewhere.unlocked);

  // Detaching goes through the state that is already unlocked. A fresh state must then open with
  // the password and a null store, which failed above.
  run_inline(again, begin_bind(again, "cheval-batterie", false, now), store.get(), now);
  EXPECT_FALSE(again.bound) << again.vault_error.value_or("");
  VaultState detached = prepare_vault_state(file, now);
  run_inline(detached, begin_unlock(detached, "cheval-batterie", now), nullptr, now);
  EXPECT_TRUE(detached.unlocked) << detached.vault_error.value_or("");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vesk
