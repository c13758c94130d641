/*
 * Checks the vault's on-disk format and its failure texts by writing, damaging and reopening real
 * files in a temporary folder. make_vault derives a key with cheap costs, writes a file and hands
 * back the key material, so that a test can decrypt or rewrite the same vault. Later tests alter
 * those bytes or build headers by hand, then compare the error text of load_vault or parse_header
 * with the one expected for that spot. The offsets used throughout are those of the version 2
 * header: flags at 8, costs at 9, salt at 21, nonce at 37, sealed length at 61, and 65 bytes in
 * all.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "vault/binding.h"
#include "vault/entry_list.h"
#include "vault/vault_file.h"
#include "vault_test_support.h"

namespace vesk {
namespace {

using test::FakeSecretStore;
using test::kQuickCosts;
using test::TempDir;

// The texts are spelled out here, so rewording a message makes these tests fail until both sides
// agree.
const std::string kDamaged = "Fichier du coffre abîmé.";
const std::string kWrong = "Mauvais mot de passe.";
const std::string kOther = "Ce coffre est lié à un autre PC ou un autre compte.";
const std::string kKdf = "Clé du coffre impossible à calculer : paramètres Argon2 refusés.";

// Binary mode keeps the bytes as given on every platform, and trunc drops the longer file a
// previous step may have left.
void write_bytes(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An unreadable file gives an empty string, so size checks on the result fail rather than the read
// itself.
std::string bytes_of(const fs::path& p) { return read_file(p).value_or(""); }

// Reads four bytes, least significant first: 40 00 00 00 in hex gives 64. The unsigned cast stops
// bytes from 0x80 up being sign-extended over the others. The caller must make sure that at + 4
// bytes exist.
std::uint32_t u32(std::string_view f, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(f[at + k]);
  return v;
}

// The first password holds a non-ASCII character and the second entry has no user, so both go
// through the JSON and the encryption.
std::vector<Entry> sample_entries() {
  std::vector<Entry> v(2);
  v[0].id = 11;
  v[0].site = "exemple.fr";
  v[0].user.append("alice");
  v[0].pass.append("s3cr3t é");
  v[1].id = 12;
  v[1].site = "autre.fr";
  v[1].pass.append("x");
  return v;
}

// Keeps the machine secret alive beside the key: KeyMaterial takes it by pointer, so a test that
// saves again must hold on to this object.
struct Made {
  VaultKey key;
  Salt salt{};
  std::optional<Secret> machine;
};

// A vault written by our writer with quick costs.
Made make_vault(const fs::path& path, const std::vector<Entry>& entries, const std::string& pass,
                SecretStore* store = nullptr, bool bound = false) {
  Made m;
  m.salt = fresh_salt();
  if (bound) m.machine = make_machine_secret();
  // Salt and machine secret are both inputs of the derivation, so they have to be settled first.
  // The same pair then goes into the file, otherwise the password would not lead back to this key.
  auto key = derive_key(pass, m.salt, kQuickCosts, m.machine ? &*m.machine : nullptr);
  EXPECT_TRUE(key.has_value());
  m.key = std::move(*key);
  KeyMaterial km{m.key, m.salt, kQuickCosts, bound, m.machine ? &*m.machine : nullptr};
  EXPECT_TRUE(write_vault_file(path, entries, km, store).has_value());
  return m;
}

// Entries must come back in the order of expected.json. A failed ASSERT here leaves only this
// helper, and the calling test goes on.
void expect_entries_match_fixture(const std::vector<Entry>& got) {
  Json ex = test::expected();
  ASSERT_EQ(got.size(), ex["entries"].size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].id, ex["entries"][i]["id"].get<std::uint64_t>());
    EXPECT_EQ(got[i].site, ex["entries"][i]["site"].get<std::string>());
    EXPECT_EQ(got[i].pass.view(), ex["entries"][i]["pass"].get<std::string>());
  }
}

TEST(VaultFile, OpensFilesMadeByAnIndependentImplementation) {
  auto v1 = load_vault(test::fixture("v1.vesk"), "motdepasse-v1", nullptr);
  ASSERT_TRUE(v1.has_value()) << v1.error();
  EXPECT_EQ(v1->header.version, 1);
  EXPECT_EQ(v1->header.costs, kVersion1Costs);
  EXPECT_FALSE(v1->machine_secret.has_value());
  expect_entries_match_fixture(v1->entries);

  // Four lanes, where the quick costs use one, so the parallel setting has to be honoured for the
  // key to match.
  auto lanes = load_vault(test::fixture("v2_lanes.vesk"), "motdepasse-v2", nullptr);
  ASSERT_TRUE(lanes.has_value()) << lanes.error();
  EXPECT_EQ(lanes->header.version, 2);
  EXPECT_EQ(lanes->header.costs, (Argon2Costs{1024, 2, 4}));
  expect_entries_match_fixture(lanes->entries);

  FakeSecretStore store;
  // The fixture opens only if the store returns this wrap key, 32 bytes of 7. It is set beforehand
  // because a fake store without a key would have none or create a different one.
  std::array<std::uint8_t, 32> wrap{};
  wrap.fill(7);
  store.key = wrap;
  auto bound = load_vault(test::fixture("v2_bound.vesk"), "motdepasse-lie", &store);
  ASSERT_TRUE(bound.has_value()) << bound.error();
  EXPECT_TRUE(bound->header.bound);
  ASSERT_TRUE(bound->machine_secret.has_value());
  EXPECT_EQ(bound->machine_secret->view(), std::string(32, '\x2a'));
  expect_entries_match_fixture(bound->entries);
}

TEST(VaultFile, FailuresGiveTheirTextsInOrder) {
  TempDir dir;
  FakeSecretStore other_user;  // a different wrap key
  struct Case {
    const char* what;
    fs::path path;
    const char* pass;
    SecretStore* store;
    std::string error;
  };
  // Both bound cases use the right password, so the store alone makes them fail. An empty password
  // gets no text of its own: it is simply a wrong one.
  const Case cases[] = {
      {"missing file", dir.path() / "none.vesk", "x", nullptr, "Coffre introuvable."},
      {"folder instead of file", dir.path(), "x", nullptr, "Coffre introuvable."},
      {"wrong password v1", test::fixture("v1.vesk"), "motdepasse-v2", nullptr, kWrong},
      {"wrong password v2", test::fixture("v2_lanes.vesk"), "", nullptr, kWrong},
      {"bound, no key store", test::fixture("v2_bound.vesk"), "motdepasse-lie", nullptr, kOther},
      {"bound, another user's key", test::fixture("v2_bound.vesk"), "motdepasse-lie", &other_user, kOther},
  };
  for (const auto& c : cases) {
    auto r = load_vault(c.path, c.pass, c.store);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
  }
}

TEST(VaultFile, WritesTheVersion2LayoutByteForByte) {
  TempDir dir;
  Made m = make_vault(dir.vault(), {}, "password1");
  std::string f = bytes_of(dir.vault());
  ASSERT_EQ(f.size(), 65u + 2 + 16);  // an empty vault: "[]" and the tag
  EXPECT_EQ(f.substr(0, 8), "VESKVLT2");
  EXPECT_EQ(f[8], 0);
  EXPECT_EQ(u32(f, 9), kQuickCosts.m_cost);
  EXPECT_EQ(u32(f, 13), kQuickCosts.t_cost);
  EXPECT_EQ(u32(f, 17), kQuickCosts.p_cost);
  EXPECT_EQ(f.substr(21, 16), std::string(reinterpret_cast<const char*>(m.salt.data()), 16));
  // An unbound vault has no sealed secret, so the ciphertext starts right at 65.
  EXPECT_EQ(u32(f, 61), 0u);

  // The header is the associated data: decrypt by hand with the primitives.
  Nonce nonce{};
  std::memcpy(nonce.data(), f.data() + 37, 24);
  Secret plain;
  ASSERT_TRUE(aead_open(plain, as_bytes(std::string_view(f).substr(65)),
                        as_bytes(std::string_view(f).substr(0, 65)), nonce, m.key.bytes));
  EXPECT_EQ(plain.view(), "[]");

  FakeSecretStore store;
  Made b = make_vault(dir.vault(), sample_entries(), "password1", &store, /*bound=*/true);
  f = bytes_of(dir.vault());
  EXPECT_EQ(f[8], 1);
  std::uint32_t len = u32(f, 61);
  // The 32-byte machine secret grows by 40 bytes when sealed, which makes 72 and puts the
  // ciphertext of a bound vault at 65 + 72 = 137.
  EXPECT_EQ(len, 24u + 32 + 16);
  auto secret = unprotect_secret(&store, std::string_view(f).substr(65, len));
  ASSERT_TRUE(secret.has_value());
  EXPECT_EQ(secret->view(), b.machine->view());
  auto back = load_vault(dir.vault(), "password1", &store);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(back->entries.size(), 2u);
}

TEST(VaultFile, EverySaveHasAFreshNonceAndSealedSecret) {
  TempDir dir;
  FakeSecretStore store;
  Made m = make_vault(dir.vault(), sample_entries(), "password1", &store, true);
  std::string first = bytes_of(dir.vault());
  // Key, salt, costs and entries are those of the first save, so any difference at the nonce or
  // the sealed secret comes from the save itself.
  KeyMaterial km{m.key, m.salt, kQuickCosts, true, &*m.machine};
  ASSERT_TRUE(write_vault_file(dir.vault(), sample_entries(), km, &store).has_value());
  std::string second = bytes_of(dir.vault());
  EXPECT_NE(first.substr(37, 24), second.substr(37, 24));
  EXPECT_NE(first.substr(65, 72), second.substr(65, 72));
  for (const auto& bytes : {first, second}) {
    auto h = parse_header(bytes);
    ASSERT_TRUE(h.has_value());
    // No password is needed: salt and costs did not change, so one key opens both files.
    auto entries = open_with_key(bytes, *h, m.key);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ((*entries)[0].pass.view(), "s3cr3t é");
  }
}

TEST(VaultFile, HeaderChecksOnLengthsAndMagic) {
  // Smallest sizes accepted: 65 header bytes plus a 16-byte tag make 81 for version 2, and 64 is
  // the least for version 1. Left at zero, the flags mean unbound and the sealed length is 0.
  std::string v2(81, '\0');
  v2.replace(0, 8, "VESKVLT2");
  std::string v1(64, '\0');
  v1.replace(0, 8, "VESKVLT1");
  // Sets the sealed length and the file size independently, so they can disagree. The length is
  // stored low byte first: 4096 becomes 00 10 00 00 in hex.
  auto with_len = [&](std::uint32_t len, std::size_t size) {
    std::string f = v2;
    f.resize(size, '\0');
    for (int k = 0; k < 4; ++k) f[61 + k] = static_cast<char>((len >> (8 * k)) & 0xFF);
    return f;
  };
  struct Case {
    const char* what;
    std::string file;
    bool ok;
  };
  // The sealed length may reach 4096 and must fit in the file after the 65 header bytes. In the
  // absurd case, 65 + 0xFFFFFFFF would wrap to 64 in 32 bits and seem to fit in 200 bytes.
  const Case cases[] = {
      {"empty", "", false},
      {"magic only", "VESKVLT2", false},
      {"v2 of 80 bytes", v2.substr(0, 80), false},
      {"v2 of 81 bytes", v2, true},
      {"v1 of 63 bytes", v1.substr(0, 63), false},
      {"v1 of 64 bytes", v1, true},
      {"another version", "VESKVLT3" + v2.substr(8), false},
      {"lower-case magic", "veskvlt2" + v2.substr(8), false},
      {"L = 4096, file long enough", with_len(4096, 65 + 4096), true},
      {"L = 4096, file one short", with_len(4096, 65 + 4095), false},
      {"L = 4097", with_len(4097, 65 + 4097 + 16), false},
      {"L absurd", with_len(0xFFFFFFFF, 200), false},
  };
  for (const auto& c : cases) {
    auto h = parse_header(c.file);
    EXPECT_EQ(h.has_value(), c.ok) << c.what;
    if (!h) {
      EXPECT_EQ(h.error(), kDamaged) << c.what;
    }
  }
  // A header that passes with nothing after it: the tag is missing.
  TempDir dir;
  write_bytes(dir.vault(), with_len(16, 81));
  auto r = load_vault(dir.vault(), "x", nullptr);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), kKdf);  // zero costs: refused before any work
}

// What opening a file with one flipped byte must give, by the field hit.
std::string expected_after_flip(const std::string& f, std::size_t at, std::size_t header_len) {
  if (at < 8) return kDamaged;
  // Takes the damaged file, so the flag is read after the flip, and both masks invert bit 0. An
  // unbound vault now claims a sealed secret it lacks; a bound one is opened without its machine
  // secret, which gives the wrong key.
  if (at == 8) return (static_cast<unsigned char>(f[8]) & 1) ? kOther : kWrong;
  // Altered costs are either refused outright or accepted and lead to another key. For example,
  // mask 0x01 at offset 13 turns a t_cost of 1 into 0, and Argon2 needs at least one pass.
  if (at < 21) return check_costs({u32(f, 9), u32(f, 13), u32(f, 17)}, 8) ? kKdf : kWrong;
  // Another salt gives another key and another nonce fails the tag, and neither can be told from a
  // wrong password.
  if (at < 61) return kWrong;
  if (at < 65) {  // L: the sealed secret and the ciphertext shift
    if (!parse_header(f).has_value()) return kDamaged;
    // With mask 0x01 at offset 61, a bound length of 72 becomes 73: the header still parses, but
    // the sealed secret takes in one byte too many and cannot be unsealed.
    return (static_cast<unsigned char>(f[8]) & 1) ? kOther : kWrong;
  }
  if (at < header_len) return kOther;  // the sealed machine secret
  return kWrong;                       // ciphertext and tag
}

void flip_every_byte(bool bound) {
  TempDir dir;
  FakeSecretStore store;
  make_vault(dir.vault(), sample_entries(), "password1", &store, bound);
  const std::string good = bytes_of(dir.vault());
  // Taken from the intact file, since a flip in the length field would move the boundary: 65 when
  // unbound, 137 when bound.
  std::size_t header_len = 65 + u32(good, 61);
  // 0xFF inverts the whole byte, while 0x01 makes the smallest change and can leave a length or
  // cost within its limits.
  for (std::uint8_t mask : {std::uint8_t(0xFF), std::uint8_t(0x01)}) {
    for (std::size_t at = 0; at < good.size(); ++at) {
      // Past the header, a sample of offsets is enough: every one is the same case.
      if (at > header_len && at % 7 != 0 && at + 1 != good.size()) continue;
      std::string bad = good;
      bad[at] = static_cast<char>(bad[at] ^ mask);
      write_bytes(dir.vault(), bad);
      auto r = load_vault(dir.vault(), "password1", &store);
      ASSERT_FALSE(r.has_value()) << "offset " << at;
      EXPECT_EQ(r.error(), expected_after_flip(bad, at, header_len))
          << "offset " << at << " mask " << int(mask);
      EXPECT_EQ(bytes_of(dir.vault()), bad) << "the file is never touched";
    }
  }
  // Opening the intact bytes again shows that the refusals came from the flips and not from the
  // store or the password.
  write_bytes(dir.vault(), good);
  EXPECT_TRUE(load_vault(dir.vault(), "password1", &store).has_value());
}

TEST(VaultFile, AFlippedByteAnywhereIsRefusedWithItsText) { flip_every_byte(false); }
TEST(VaultFile, AFlippedByteAnywhereInABoundFileIsRefused) { flip_every_byte(true); }

TEST(VaultFile, TruncationAtEveryLengthNeverOpens) {
  TempDir dir;
  make_vault(dir.vault(), sample_entries(), "password1");
  const std::string good = bytes_of(dir.vault());
  for (std::size_t n = 0; n < good.size(); ++n) {
    write_bytes(dir.vault(), good.substr(0, n));
    auto r = load_vault(dir.vault(), "password1", nullptr);
    ASSERT_FALSE(r.has_value()) << n;
    // Up to 80 bytes the header check refuses the file. From 81 on the header passes, but the last
    // 16 bytes are no longer the real tag, so the failure reads as a wrong password.
    EXPECT_EQ(r.error(), n <= 80 ? kDamaged : kWrong) << n;
  }
}

TEST(VaultFile, AFailedSaveReportsTheSystemTextAndWritesNothing) {
  TempDir dir;
  VaultKey key;
  Salt salt{};
  // The folder "gone" is never created, so the save cannot succeed. The system words the error,
  // hence only a non-empty text is required.
  fs::path target = dir.path() / "gone" / "coffre.vesk";
  auto r = write_vault_file(target, sample_entries(), KeyMaterial{key, salt, kQuickCosts}, nullptr);
  ASSERT_FALSE(r.has_value());
  EXPECT_FALSE(r.error().empty());
  EXPECT_FALSE(fs::exists(target));

  // Bound, but the key store cannot seal: refused before anything is written.
  FakeSecretStore down;
  down.available = false;
  Secret machine = make_machine_secret();
  auto refused = write_vault_file(dir.vault(), {}, KeyMaterial{key, salt, kQuickCosts, true, &machine}, &down);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Le trousseau du système refuse de protéger le coffre.");
  EXPECT_FALSE(fs::exists(dir.vault()));
}

TEST(VaultFile, PeekGivesSaltAndBoundOrZeros) {
  TempDir dir;
  FakeSecretStore store;
  Made m = make_vault(dir.vault(), {}, "password1", &store, true);
  // Needs neither password nor key store, as salt and flag are stored in clear.
  HeaderPeek p = peek_header(dir.vault());
  EXPECT_EQ(p.salt, m.salt);
  EXPECT_TRUE(p.bound);
  HeaderPeek v1 = peek_header(test::fixture("v1.vesk"));
  EXPECT_EQ(to_hex(v1.salt), test::expected()["salt"].get<std::string>());
  EXPECT_FALSE(v1.bound);
  // The magic is right but the file is under 81 bytes, so the result is the same zeros as for a
  // missing file: callers cannot tell the two apart.
  write_bytes(dir.vault(), "VESKVLT2 too short");
  HeaderPeek bad = peek_header(dir.vault());
  EXPECT_EQ(bad.salt, Salt{});
  EXPECT_FALSE(bad.bound);
  HeaderPeek none = peek_header(dir.path() / "none");
  EXPECT_EQ(none.salt, Salt{});
}

}  // namespace
}  // namespace vesk
