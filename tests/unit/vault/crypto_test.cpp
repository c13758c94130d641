/*
 * Checks the vault's cryptographic building blocks one by one: key derivation against known
 * values, the cost limits that guard it, authenticated sealing, buffers that wipe themselves, and
 * the trimming of site and user names. The derivation tests depend on a fixed salt and on values
 * loaded from the fixtures, while the rest carry their own data.
 */
#include <gtest/gtest.h>

#include "vault/entry.h"
#include "vault/secret.h"
#include "vault/vault_crypto.h"
#include "vault_test_support.h"

namespace vesk {
namespace {

// The bytes count up from 0. They must stay as they are, because the expected keys were computed
// with this same salt.
Salt fixture_salt() {
  Salt s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i);
  return s;
}

std::string hex_of(const VaultKey& k) { return to_hex(k.bytes); }

TEST(DeriveKey, MatchesAnIndependentArgon2idAndMixing) {
  // Values from OpenSSL's Argon2id (see make_fixtures.py).
  Json ex = test::expected();
  Salt salt = fixture_salt();
  // The costs are memory in KiB, passes and lanes, in that order. A null machine secret leaves the
  // Argon2id output as the key.
  auto plain = derive_key("password", salt, {64, 2, 1}, nullptr);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(hex_of(*plain), ex["argon2id_m64_t2_p1"].get<std::string>());

  Secret machine(std::string(32, '\x2a'));
  auto mixed = derive_key("password", salt, {64, 2, 1}, &machine);
  ASSERT_TRUE(mixed.has_value());
  EXPECT_EQ(hex_of(*mixed), ex["argon2id_m64_t2_p1_mixed"].get<std::string>());

  // Several lanes: a file may carry any lane count.
  auto lanes = derive_key("password", salt, {256, 3, 3}, nullptr);
  ASSERT_TRUE(lanes.has_value());
  EXPECT_EQ(hex_of(*lanes), ex["argon2id_m256_t3_p3"].get<std::string>());
}

TEST(DeriveKey, RefusesCostsArgon2RefusesAndCostsAboveOurLimits) {
  const std::string params = "Clé du coffre impossible à calculer : paramètres Argon2 refusés.";
  struct Case {
    const char* what;
    Argon2Costs costs;
    bool ok;
  };
  // Argon2 needs 8 KiB for each lane, so 31 is one short for four lanes. Work is memory times
  // passes: 16 defaults come to 8388608, which both 131072 x 64 and 1048576 x 8 reach exactly,
  // while 1048576 x 9 goes over. The case with 65 lanes has enough memory, so only the lane limit
  // can refuse it.
  const Case cases[] = {
      {"smallest", {8, 1, 1}, true},
      {"memory below 8", {7, 1, 1}, false},
      {"memory below 8 per lane", {31, 1, 4}, false},
      {"no pass", {64, 0, 1}, false},
      {"no lane", {64, 1, 0}, false},
      {"lanes beyond Argon2", {0xFFFFFFFF, 1, 0x1000000}, false},
      {"memory above 1 GiB", {(1u << 20) + 1, 1, 1}, false},
      {"memory from a flipped byte", {0xFF020000, 4, 1}, false},
      {"passes above 64", {64, 65, 1}, false},
      {"passes from a flipped byte", {131072, 0xFF000004, 1}, false},
      {"lanes above 64", {8 * 65, 1, 65}, false},
      {"passes at the limit", {131072, 64, 1}, true},
      {"work above 16 defaults", {1u << 20, 9, 1}, false},
      {"work at the limit", {1u << 20, 8, 1}, true},
  };
  for (const auto& c : cases) {
    auto err = check_costs(c.costs, 8);
    EXPECT_EQ(!err.has_value(), c.ok) << c.what;
    if (err) {
      EXPECT_EQ(*err, params) << c.what;
    }
  }
  // derive_key applies the check before any work.
  auto r = derive_key("pw", Salt{}, {0xFFFFFFFF, 0xFFFFFFFF, 1}, nullptr);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), params);
}

TEST(Aead, TamperingAnyPartFailsToOpen) {
  VaultKey key;
  key.bytes.fill(3);
  Nonce nonce = fresh_nonce();
  std::string ad = "header";
  std::string sealed;
  ASSERT_TRUE(aead_seal(sealed, as_bytes("secret text"), as_bytes(ad), nonce, key.bytes));
  ASSERT_EQ(sealed.size(), 11 + kTagSize);
  Secret plain;
  ASSERT_TRUE(aead_open(plain, as_bytes(sealed), as_bytes(ad), nonce, key.bytes));
  EXPECT_EQ(plain.view(), "secret text");
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    std::string bad = sealed;
    bad[i] ^= 1;
    EXPECT_FALSE(aead_open(plain, as_bytes(bad), as_bytes(ad), nonce, key.bytes)) << i;
    // The buffer still held the text from the successful opening, so a failed one has to empty it.
    EXPECT_TRUE(plain.empty());
  }
  // The header is not encrypted but is authenticated: changing its last letter is enough to refuse
  // the text.
  EXPECT_FALSE(aead_open(plain, as_bytes(sealed), as_bytes("headex"), nonce, key.bytes));
  EXPECT_FALSE(aead_open(plain, as_bytes(sealed.substr(0, 15)), as_bytes(ad), nonce, key.bytes));
}

TEST(SecretBuffers, WipeZeroesTheBytesTheyHeld) {
  Secret s("correct horse battery staple");
  const char* p = s.data();
  std::size_t n = s.size();
  s.wipe();  // the block stays allocated (capacity kept), so it can be read
  EXPECT_TRUE(s.empty());
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(p[i], 0) << i;

  VaultKey k;
  k.bytes.fill(9);
  VaultKey moved = std::move(k);
  // Moving a plain array only copies it, so the move must zero its source or the key would stay in
  // two places.
  EXPECT_TRUE(k.is_zero());
  EXPECT_FALSE(moved.is_zero());

  std::string typed = "short";  // lives in the inline buffer
  const char* q = typed.data();
  wipe_string(typed);
  EXPECT_TRUE(typed.empty());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(q[i], 0);
}

TEST(SecretBuffers, EqualsComparesWholeValues) {
  Secret s("abc");
  EXPECT_TRUE(s.equals("abc"));
  EXPECT_FALSE(s.equals("abd"));
  // A shared beginning is not enough: a shorter or longer value must differ too.
  EXPECT_FALSE(s.equals("ab"));
  EXPECT_FALSE(s.equals("abcd"));
  EXPECT_TRUE(Secret().equals(""));
}

TEST(Normalise, TrimsUnicodeSpaceAndLowerCasesAsciiOnly) {
  EXPECT_EQ(normalize_site("  \tExemple.FR \n"), "exemple.fr");
  // The literal is split because "B" is a hex digit and would be read as part of the \xa0 escape.
  // The no-break and ideographic spaces are trimmed, while the "Ü" keeps its case.
  EXPECT_EQ(normalize_site("\xc2\xa0" "BÜCHER.de\xe3\x80\x80"), "bÜcher.de");
  EXPECT_EQ(normalize_user(" Alice "), "Alice");
  EXPECT_EQ(normalize_user("\xe2\x80\x83"), "");
  EXPECT_EQ(trim_text("é"), "é");
  // A byte that is not valid UTF-8 is kept as it is, and the space after it is still trimmed.
  EXPECT_EQ(trim_text("\xff "), "\xff");
}

}  // namespace
}  // namespace vesk
