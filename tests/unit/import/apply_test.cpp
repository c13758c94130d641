// Putting read accounts into the vault: the upsert of a single add, one save,
// nothing changed when the save fails, and the summary line.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "import/import_apply.h"
#include "import/import_texts.h"
#include "util/files.h"
#include "vault/vault_file.h"
#include "vault/vault_texts.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Checks how accounts read from an export are merged into a vault and saved. A test that needs a
// vault makes a Folder, a randomly named directory deleted when the test ends, and builds a
// VaultState whose file lies inside it but does not exist yet. import_accounts then changes the
// entries and writes the file, and the test compares its counts, the entries in memory and, in
// places, those on disk. The summary line is checked both on real counts and on made-up ones.
struct Folder {
  fs::path dir;
  Folder() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("vesk-import-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir);
  }
  ~Folder() {
    // The form taking an error code does not throw, and an exception leaving a destructor would
    // end the whole test run.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Sets the key directly, without a password, and writes no file. saved_entries opens the saved
// file with this same key.
VaultState unlocked_vault(const fs::path& path) {
  VaultState v;
  v.path = path;
  v.unlocked = true;
  v.salt = fresh_salt();
  v.key.bytes.fill(7);
  return v;
}

ImportRead accounts(std::initializer_list<std::tuple<const char*, const char*, const char*>> list,
                    std::size_t ignored = 0) {
  ImportRead r;
  for (auto [s, u, p] : list) r.accounts.push_back({s, u, Secret(p)});
  r.ignored = ignored;
  return r;
}

// A missing file and one that cannot be opened both give an empty list, so callers check the size
// before they index.
std::vector<Entry> saved_entries(const VaultState& v) {
  auto file = read_file(v.path);
  if (!file) return {};
  auto header = parse_header(*file);
  auto entries = open_with_key(*file, *header, v.key);
  return entries.value_or(std::vector<Entry>{});
}

const TimePoint kNow = TimePoint{} + std::chrono::hours(5);

TEST(ImportApply, CountsAddedUpdatedAndAlreadyThereAndSavesOnce) {
  Folder f;
  VaultState v = unlocked_vault(f.dir / "coffre.vesk");
  upsert_entry(v.entries, "a.fr", "alice", "old", 10);
  upsert_entry(v.entries, "b.fr", "", "same", 11);
  // In order: alice's password changes (updated), b.fr is identical (same), carl is new (added),
  // the second carl equals the one just added (same), dan is new (added). That makes 2 added, 1
  // updated and 2 same; the 3 ignored lines are only passed through.
  auto read = accounts({{"a.fr", "alice", "new"}, {"b.fr", "", "same"}, {"c.fr", "carl", "p"},
                        {"c.fr", "carl", "p"}, {"c.fr", "dan", "q"}},
                       3);
  auto counts = import_accounts(v, read, nullptr, kNow, 1000);
  ASSERT_TRUE(counts.has_value()) << counts.error();
  EXPECT_EQ(counts->added, 2u);
  EXPECT_EQ(counts->updated, 1u);
  EXPECT_EQ(counts->same, 2u);
  EXPECT_EQ(counts->ignored, 3u);
  // b.fr is counted although nothing changed there: the set holds the sites of the accounts read,
  // not only of those written.
  EXPECT_EQ(counts->sites, (std::set<std::string>{"a.fr", "b.fr", "c.fr"}));
  EXPECT_EQ(v.revision, 1u);  // one save
  EXPECT_EQ(v.last_activity, kNow);
  ASSERT_EQ(v.entries.size(), 4u);
  EXPECT_EQ(v.entries[0].pass.view(), "new");
  // New entries take ids from the number passed in, 1000, and count up from it.
  EXPECT_EQ(v.entries[2].id, 1000u);
  EXPECT_EQ(v.entries[3].id, 1001u);
  auto on_disk = saved_entries(v);
  // Reads the file back, as the checks above would also hold if only the entries in memory had
  // changed.
  ASSERT_EQ(on_disk.size(), 4u);
  EXPECT_EQ(on_disk[3].user.view(), "dan");
  EXPECT_EQ(import_summary(*counts),
            "2 mots de passe importés · 1 mis à jour · 2 déjà là · 3 lignes ignorées. Connexion gardée sur 3 sites.");
}

TEST(ImportApply, TheSameFileTwiceChangesNothingTheSecondTime) {
  Folder f;
  VaultState v = unlocked_vault(f.dir / "coffre.vesk");
  auto read = accounts({{"a.fr", "u", "p"}, {"b.fr", "u", "p"}});
  ASSERT_TRUE(import_accounts(v, read, nullptr, kNow, 1000).has_value());
  auto again = import_accounts(v, read, nullptr, kNow, 2000);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->added, 0u);
  EXPECT_EQ(again->same, 2u);
  EXPECT_EQ(again->sites.size(), 2u);
  EXPECT_EQ(v.revision, 1u);  // nothing new: no second save
  EXPECT_EQ(import_summary(*again), "0 mot de passe importé · 2 déjà là. Connexion gardée sur 2 sites.");
}

// The same result as vault_add's upsert called account by account.
TEST(ImportApply, MatchesTheUpsertOfASingleAdd) {
  Folder f;
  VaultState v = unlocked_vault(f.dir / "coffre.vesk");
  // A fixed seed gives the same accounts on each run, so a failure can be repeated.
  std::mt19937 rng(3);
  for (int i = 0; i < 40; ++i)
    upsert_entry(v.entries, "s" + std::to_string(rng() % 6) + ".fr", "u" + std::to_string(rng() % 3), "p", 500);
  // Pushed in directly, because an upsert would find the existing pair instead of adding a second.
  // Its own id lets the comparison tell the two apart.
  v.entries.push_back(v.entries[0]);  // a repeated pair: the first one is the one updated
  v.entries.back().id = 1;
  ImportRead read;
  // 200 draws over 36 site and user pairs with 3 passwords bring many repeats, so new, changed and
  // identical accounts all mix in one import.
  for (int i = 0; i < 200; ++i)
    read.accounts.push_back({"s" + std::to_string(rng() % 9) + ".fr", "u" + std::to_string(rng() % 4),
                             Secret("p" + std::to_string(rng() % 3))});
  // Copied before the import, which changes v.entries; both ways must start from the same list.
  std::vector<Entry> expected = v.entries;
  for (const auto& a : read.accounts) upsert_entry(expected, a.site, a.user, a.pass.view(), 400);
  ASSERT_TRUE(import_accounts(v, read, nullptr, kNow, 400).has_value());
  ASSERT_EQ(v.entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(v.entries[i].id, expected[i].id) << i;
    EXPECT_EQ(v.entries[i].site, expected[i].site) << i;
    EXPECT_EQ(v.entries[i].user.view(), expected[i].user.view()) << i;
    EXPECT_EQ(v.entries[i].pass.view(), expected[i].pass.view()) << i;
  }
}

TEST(ImportApply, AllOrNothing) {
  Folder f;
  auto read = accounts({{"a.fr", "alice", "new"}, {"z.fr", "", "p"}});
  struct Case {
    const char* what;
    bool unlocked;
    bool folder_exists;
    ImportRead read;
    std::string error_start;
  };
  // The failing save comes from `folder_exists` being false: the vault's path then lies in a
  // directory that was not made. The case without accounts still has 4 ignored lines, which do not
  // make it a success.
  const Case cases[] = {
      {"locked", false, true, read, std::string(vault_text::kLocked)},
      {"save fails", true, false, read, std::string(import_text::kNothingImported)},
      {"no account", true, true, accounts({}, 4), std::string(import_text::kNothingFound)},
  };
  for (const auto& c : cases) {
    fs::path dir = f.dir / c.what;
    if (c.folder_exists) fs::create_directories(dir);
    VaultState v = unlocked_vault(dir / "coffre.vesk");
    // The import would change this password and add z.fr, so one entry with "old" shows that
    // neither change remains after a failure.
    upsert_entry(v.entries, "a.fr", "alice", "old", 10);
    v.unlocked = c.unlocked;
    auto r = import_accounts(v, c.read, nullptr, kNow, 1000);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_TRUE(r.error().starts_with(c.error_start)) << c.what << ": " << r.error();
    // Adds one thing to the check above: were error_start empty, its size minus one would wrap to
    // the largest value and fail, so an empty message text cannot pass.
    EXPECT_GT(r.error().size(), c.error_start.size() - 1) << c.what;
    ASSERT_EQ(v.entries.size(), 1u) << c.what;
    EXPECT_EQ(v.entries[0].pass.view(), "old") << c.what;
    EXPECT_FALSE(fs::exists(v.path)) << c.what;
  }
}

TEST(ImportApply, SummaryPlurals) {
  auto counts = [](std::size_t added, std::size_t updated, std::size_t same, std::size_t ignored, int sites) {
    ImportCounts c{added, updated, same, ignored, {}};
    for (int i = 0; i < sites; ++i) c.sites.insert("s" + std::to_string(i));
    return c;
  };
  // French takes the singular for 0 as well as 1, and the plural from 2. The imported count and
  // the sites are given even at zero; the parts between them are left out when zero.
  const std::pair<ImportCounts, std::string> cases[] = {
      {counts(1, 0, 0, 0, 1), "1 mot de passe importé. Connexion gardée sur 1 site."},
      {counts(0, 0, 0, 0, 0), "0 mot de passe importé. Connexion gardée sur 0 site."},
      {counts(3, 1, 0, 1, 2), "3 mots de passe importés · 1 mis à jour · 1 ligne ignorée. Connexion gardée sur 2 sites."},
      {counts(0, 2, 1, 0, 1), "0 mot de passe importé · 2 mis à jour · 1 déjà là. Connexion gardée sur 1 site."},
  };
  for (const auto& [c, want] : cases) EXPECT_EQ(import_summary(c), want);
}

}  // namespace
}  // namespace vesk
