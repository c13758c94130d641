#include <gtest/gtest.h>

#include "vault/binding.h"
#include "vault_test_support.h"

namespace vesk {
namespace {

using test::FakeSecretStore;

TEST(Binding, SealsUnderTheUsersWrapKeyOnly) {
  FakeSecretStore store;
  Secret secret = make_machine_secret();
  ASSERT_EQ(secret.size(), 32u);
  auto blob = protect_secret(&store, secret);
  ASSERT_TRUE(blob.has_value());
  EXPECT_EQ(store.creations, 1);  // the wrap key is made on first use
  EXPECT_EQ(blob->size(), 24u + 32 + 16);
  EXPECT_EQ(blob->find(std::string(secret.view())), std::string::npos);

  auto back = unprotect_secret(&store, *blob);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->view(), secret.view());

  auto again = protect_secret(&store, secret);
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(*again, *blob);  // a fresh nonce each time
  EXPECT_EQ(store.creations, 1);

  FakeSecretStore other_user;
  // This store does hold a key, so the refusal comes from a wrong key and not from a missing one.
  std::array<std::uint8_t, 32> k{};
  k.fill(1);
  other_user.key = k;
  EXPECT_FALSE(unprotect_secret(&other_user, *blob).has_value());

  std::string tampered = *blob;
  tampered[30] ^= 1;
  EXPECT_FALSE(unprotect_secret(&store, tampered).has_value());
  // Sealing adds 24 + 16 = 40 bytes, so 39 bytes are too few even for an empty secret.
  EXPECT_FALSE(unprotect_secret(&store, blob->substr(0, 39)).has_value());
  EXPECT_FALSE(unprotect_secret(&store, "").has_value());
}

TEST(Binding, NoKeyStoreMeansNoBinding) {
  Secret secret = make_machine_secret();
  FakeSecretStore down;
  down.available = false;
  EXPECT_FALSE(protect_secret(&down, secret).has_value());
  EXPECT_FALSE(protect_secret(nullptr, secret).has_value());

  FakeSecretStore store;
  auto blob = protect_secret(&store, secret);
  ASSERT_TRUE(blob.has_value());
  // The blob was sealed while the store was up, so only the lost store can explain the refusal.
  store.available = false;
  EXPECT_FALSE(unprotect_secret(&store, *blob).has_value());
  EXPECT_FALSE(unprotect_secret(nullptr, *blob).has_value());
  // Unsealing never creates a key: a user without one has nothing to open.
  FakeSecretStore fresh;
  EXPECT_FALSE(unprotect_secret(&fresh, *blob).has_value());
  EXPECT_EQ(fresh.creations, 0);
}

// Whose a sealed secret is, as the list of backups tells it: this
// account's, another's (a key that does not open it, or none at all), or
// unknown while the store is out of reach.
TEST(Binding, SealOwnerTellsThisAccountFromAnother) {
  FakeSecretStore mine;
  auto blob = protect_secret(&mine, make_machine_secret());
  ASSERT_TRUE(blob.has_value());
  FakeSecretStore other, fresh, down;
  std::array<std::uint8_t, 32> k{};
  k.fill(1);
  other.key = k;
  down.available = false;
  const std::pair<SecretStore*, SealOwner> cases[] = {
      {&mine, SealOwner::ThisAccount},  {&other, SealOwner::OtherAccount}, {&fresh, SealOwner::OtherAccount},
      {&down, SealOwner::Unknown},      {nullptr, SealOwner::Unknown},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(seal_owner(cases[i].first, *blob), cases[i].second) << i;
  EXPECT_EQ(seal_owner(&mine, blob->substr(0, 30)), SealOwner::OtherAccount);
  EXPECT_EQ(fresh.creations, 0);
}

}  // namespace
}  // namespace vesk
