/*
 * Checks the index kept beside the vault, a set of salted hashes that tells whether a site or a
 * login is known while the vault is locked. compute_index builds the set from the entries,
 * rebuild_index puts it in memory and on disk, and read_index loads it back. Queries normalise
 * their input and hash it with the salt, so a set answers only for the salt it was built with. The
 * last two tests cover pair_status, which uses either the index or the entries, and upsert_entry,
 * which fills the entry list.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "vault/vault_index.h"
#include "vault/vault_state.h"
#include "vault_test_support.h"

namespace vesk {
namespace {

using test::TempDir;

// The bytes count up from 0. The known hashes in the expected data were made with this salt, so
// another pattern would break the comparisons with them.
Salt fixture_salt() {
  Salt s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i);
  return s;
}

std::vector<Entry> fixture_entries() {
  std::vector<Entry> out;
  const Json ex = test::expected();
  for (const auto& j : ex["entries"]) {
    Entry e;
    e.id = j["id"].get<std::uint64_t>();
    e.site = j["site"].get<std::string>();
    e.user.append(j["user"].get<std::string>());
    e.pass.append(j["pass"].get<std::string>());
    out.push_back(std::move(e));
  }
  return out;
}

TEST(VaultIndex, HashesMatchKnownValues) {
  Json ex = test::expected();
  Salt salt = fixture_salt();
  EXPECT_EQ(site_hash(salt, "exemple.fr"), ex["site_hash_exemple"].get<std::string>());
  EXPECT_EQ(pair_hash(salt, "exemple.fr", "alice"), ex["pair_hash_exemple_alice"].get<std::string>());
  VaultIndex want;
  for (const auto& h : ex["index"]) want.insert(h.get<std::string>());
  // Compares whole sets, so a hash too many fails as well as one missing.
  EXPECT_EQ(compute_index(fixture_entries(), salt), want);
  // Plain SHA-256 of the salt alone: the empty site, checked against the
  // well-known digest computation rather than our own hasher.
  EXPECT_EQ(site_hash(Salt{}, ""), to_hex(sha256(std::span<const std::uint8_t>(Salt{}))));
}

TEST(VaultIndex, TwoStringsPerEntryAndDuplicatesCollapse) {
  auto entries = fixture_entries();
  Salt salt = fixture_salt();
  // Each entry gives one hash for its site and one for its site and user together; the count holds
  // because no two fixture entries share a site.
  EXPECT_EQ(compute_index(entries, salt).size(), 2 * entries.size());
  // Differs from the first entry only in id and password. Neither goes into a hash, so N + 1
  // entries still give 2 * N strings.
  Entry again;
  again.id = 99;
  again.site = entries[0].site;
  again.user = entries[0].user;
  again.pass.append("another password");
  entries.push_back(std::move(again));
  EXPECT_EQ(compute_index(entries, salt).size(), 2 * (entries.size() - 1));
  for (const auto& h : compute_index(entries, salt)) {
    // A SHA-256 digest has 32 bytes, hence 64 hex digits, in lower case.
    ASSERT_EQ(h.size(), 64u);
    EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
}

TEST(VaultIndex, FileRoundTripAndRewritesOnlyOnChange) {
  TempDir dir;
  Salt salt = fixture_salt();
  auto entries = fixture_entries();
  VaultIndex index;
  // The set in memory starts out empty and so differs from the computed one, which is what makes
  // this first call write the file.
  rebuild_index(index, dir.vault(), entries, salt);
  fs::path file = dir.path() / "coffre.idx";
  ASSERT_TRUE(fs::exists(file));
  std::string text = read_file(file).value_or("");
  EXPECT_EQ(text.find(' '), std::string::npos);
  EXPECT_EQ(read_index(dir.vault()), index);

  // Same set: the file is left alone (we remove it to see).
  fs::remove(file);
  rebuild_index(index, dir.vault(), entries, salt);
  EXPECT_FALSE(fs::exists(file));
  // Another salt: another set, written.
  Salt other = salt;
  other[0] ^= 1;
  rebuild_index(index, dir.vault(), entries, other);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(index, compute_index(entries, other));

  // Unwritable index: the set in memory is still replaced, no failure.
  fs::remove(file);
  // A directory under the file's name makes the write fail. The call then passes no entries, so an
  // empty set in memory proves that the old one was replaced all the same.
  fs::create_directory(file);
  rebuild_index(index, dir.vault(), {}, salt);
  EXPECT_TRUE(index.empty());
}

TEST(VaultIndex, UnreadableFilesGiveAnEmptySet) {
  TempDir dir;
  fs::path file = dir.path() / "coffre.idx";
  // A single bad element or trailing text drops the whole list: ["a",2] gives an empty set, not
  // one holding "a".
  for (const char* text : {"", "[", "{}", "[1]", R"(["a",2])", R"(["a"] x)", "\xff\xfe"}) {
    // The unnamed stream closes at the end of the statement, so the text is on disk before
    // read_index opens the file.
    std::ofstream(file, std::ios::trunc) << text;
    EXPECT_TRUE(read_index(dir.vault()).empty()) << text;
  }
  std::ofstream(file, std::ios::trunc) << R"(["ab","cd","ab"])";
  EXPECT_EQ(read_index(dir.vault()).size(), 2u);
  // The index name follows the vault's name: coffre.idx still holds two strings here, yet another
  // vault name in the same folder finds none.
  EXPECT_TRUE(read_index(dir.path() / "missing.vesk").empty());
}

TEST(VaultIndex, QueriesNormaliseLikeStoredEntries) {
  Salt salt = fixture_salt();
  VaultIndex index = compute_index(fixture_entries(), salt);
  EXPECT_TRUE(site_known(index, salt, "exemple.fr"));
  // Sites are trimmed and put in lower case before hashing; user names are only trimmed, as the
  // pair checks below show.
  EXPECT_TRUE(site_known(index, salt, "  EXEMPLE.fr "));
  EXPECT_FALSE(site_known(index, salt, "exemple.com"));
  EXPECT_TRUE(pair_known(index, salt, "Exemple.FR", " alice "));
  EXPECT_FALSE(pair_known(index, salt, "exemple.fr", "Alice"));  // user names keep their case
  // An entry without a user name still has a pair hash, made with the empty name.
  EXPECT_TRUE(pair_known(index, salt, "bücher.de", ""));
  Salt other{};
  EXPECT_FALSE(site_known(index, other, "exemple.fr"));
}

// The status is 0 for an unknown login, 1 for one saved with another password and 2 for one that
// needs nothing. The index holds no passwords, so a locked vault answers 2 for each known login,
// even when the password differs, and can never answer 1. The same cases run twice, and only the
// unlocked flag and the entries change in between.
TEST(PairStatus, LockedUsesTheIndexUnlockedTheEntries) {
  VaultState s;
  s.salt = fixture_salt();
  s.index = compute_index(fixture_entries(), s.salt);
  struct Case {
    const char* site;
    const char* user;
    const char* pass;
    int locked;
    int unlocked;
  };
  const Case cases[] = {
      {"exemple.fr", "alice", "pâss \"quoted\" \\ back", 2, 2},
      {"exemple.fr", "alice", "other", 2, 1},
      {" EXEMPLE.FR", "alice ", "other", 2, 1},
      {"exemple.fr", "bob", "x", 0, 0},
      {"inconnu.fr", "alice", "x", 0, 0},
      {"max.example", "bob", "x", 2, 2},
      {"max.example", "bob", "X", 2, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(pair_status(s, c.site, c.user, c.pass), c.locked) << c.site << c.pass;
  s.unlocked = true;
  s.entries = fixture_entries();
  for (const auto& c : cases) EXPECT_EQ(pair_status(s, c.site, c.user, c.pass), c.unlocked) << c.site << c.pass;
}

TEST(Upsert, AddsUpdatesOrLeavesAndPicksIds) {
  std::vector<Entry> v;
  // Site and user are normalised before the search, so the later calls with plain spelling find
  // this same entry. The last argument is the clock value offered as the id.
  EXPECT_EQ(upsert_entry(v, " Exemple.FR ", " alice ", " pass ", 1000), UpsertResult::Added);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].id, 1000u);
  EXPECT_EQ(v[0].site, "exemple.fr");
  EXPECT_EQ(v[0].user.view(), "alice");
  EXPECT_EQ(v[0].pass.view(), " pass ");  // as typed
  EXPECT_EQ(upsert_entry(v, "exemple.fr", "alice", " pass ", 2000), UpsertResult::Unchanged);
  EXPECT_EQ(upsert_entry(v, "exemple.fr", "alice", "new", 2000), UpsertResult::Updated);
  EXPECT_EQ(v[0].pass.view(), "new");
  // A clock behind the largest id still gives a new, larger id.
  EXPECT_EQ(upsert_entry(v, "exemple.fr", "bob", "p", 5), UpsertResult::Added);
  EXPECT_EQ(v[1].id, 1001u);
  EXPECT_EQ(upsert_entry(v, "autre.fr", "", "p", 9000), UpsertResult::Added);
  EXPECT_EQ(v[2].id, 9000u);
}

}  // namespace
}  // namespace vesk
