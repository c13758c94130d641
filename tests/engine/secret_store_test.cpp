// The vault's wrap key in a real Secret Service (gnome-keyring, started for
// the test session by scripts/test.sh).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "platform/secret_store.h"
#include "vault/binding.h"

namespace vesk {
namespace {

TEST(SecretService, KeepsOneWrapKeyPerUser) {
  if (!std::getenv("VESK_KEYRING_TEST")) GTEST_SKIP() << "no keyring started for this run";
  auto store = make_system_secret_store();
  ASSERT_TRUE(store);
  std::array<std::uint8_t, 32> first{}, again{};
  WrapKeyStatus made = store->wrap_key(first, true);
  ASSERT_TRUE(made == WrapKeyStatus::Created || made == WrapKeyStatus::Found);
  EXPECT_EQ(store->wrap_key(again, false), WrapKeyStatus::Found);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, (std::array<std::uint8_t, 32>{}));
}

}  // namespace
}  // namespace vesk
