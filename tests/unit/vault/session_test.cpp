/*
 * Drives a vault through create, lock, unlock, password change, binding and saving, on a clock
 * moved by hand, and checks both the state in memory and the file. A command runs in three steps:
 * a begin function checks the state and returns a job or nothing, run_vault_job does the slow work
 * without the state, and finish_vault_job applies the result. The fixture's helpers run all three
 * at once. Tests that need a lock, a save or a lost folder in between call the steps themselves.
 * Refusals show in vault_error, wrong passwords in failed_attempts.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "session_fixture.h"
#include "vault/vault_texts.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using test::VaultSession;

constexpr std::string_view kPass = "maître-mot-de-passe";

std::string str(std::string_view t) { return std::string(t); }

TEST_F(VaultSession, CreateLockUnlock) {
  EXPECT_FALSE(vault_bar_json(s)["exists"].get<bool>());
  create("court");
  EXPECT_EQ(error(), vault_text::kTooShort);
  // Seven characters, as the text itself says, are still too few.
  create("7 chars");
  EXPECT_EQ(error(), vault_text::kTooShort);
  // Fourteen bytes but seven code points.
  create("ééééééé");
  EXPECT_EQ(error(), vault_text::kTooShort);

  auto out = create(kPass);
  EXPECT_TRUE(out.opened);
  EXPECT_TRUE(s.unlocked);
  EXPECT_FALSE(s.vault_error.has_value());
  EXPECT_EQ(file().substr(0, 8), "VESKVLT2");
  // The 2 is the length of "[]", the text of an empty entry list, so a new vault takes 65 + 2 + 16
  // = 83 bytes.
  EXPECT_EQ(file().size(), 65u + 2 + 16);
  EXPECT_TRUE(vault_bar_json(s)["exists"].get<bool>());

  // A second create must neither replace the file nor close the vault that is open.
  create(kPass);
  EXPECT_EQ(error(), vault_text::kExists);
  EXPECT_TRUE(s.unlocked);

  add("exemple.fr", "alice", "secret");
  vault_lock(s);
  EXPECT_FALSE(s.unlocked);
  EXPECT_TRUE(s.key.is_zero());
  EXPECT_TRUE(s.entries.empty());

  unlock("pas le bon");
  EXPECT_EQ(error(), vault_text::kWrongPassword);
  EXPECT_EQ(s.failed_attempts, 1u);
  EXPECT_FALSE(s.unlocked);

  out = unlock(kPass);
  EXPECT_TRUE(out.opened);
  EXPECT_FALSE(s.vault_error.has_value());
  EXPECT_EQ(s.failed_attempts, 0u);
  ASSERT_EQ(s.entries.size(), 1u);
  EXPECT_EQ(s.entries[0].pass.view(), "secret");

  // Saves go through a temporary file renamed over the vault: nothing else
  // is left in the folder.
  std::vector<std::string> names;
  for (const auto& f : fs::directory_iterator(vault_path().parent_path()))
    names.push_back(f.path().filename().string());
  // directory_iterator gives the names in no fixed order, so they are sorted before the
  // comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"coffre.idx", "coffre.vesk"}));

  // A fresh start sees the same vault, locked, with the file's salt and index.
  Salt salt = s.salt;
  reload();
  EXPECT_FALSE(s.unlocked);
  EXPECT_EQ(s.salt, salt);
  EXPECT_TRUE(site_known(s.index, s.salt, "exemple.fr"));
  // Still 2 for any password, because the vault is locked and the index knows only the site and
  // the user.
  EXPECT_EQ(pair_status(s, "exemple.fr", "alice", "anything"), 2);
}

TEST_F(VaultSession, NewKeysUseTheDefaultCosts) {
  // The fixture sets cheap costs at each reload; the real defaults are put back here, so this
  // create pays for a full derivation.
  s.new_key_costs = kDefaultCosts;
  create(kPass);
  ASSERT_TRUE(s.unlocked);
  std::string f = file();
  auto h = parse_header(f);
  ASSERT_TRUE(h.has_value());
  // The first cost is the memory in KiB: 131072 KiB is 128 MiB.
  EXPECT_EQ(h->costs, (Argon2Costs{131072, 4, 1}));
  EXPECT_FALSE(h->bound);
}

TEST_F(VaultSession, GuessingBrakeDoublesFromTheThirdWrongPassword) {
  create(kPass);
  vault_lock(s);
  // Seconds to wait after each wrong password. The first two are free, the third costs 5, and each
  // later one doubles it: 10, 20, 40, 80, 160. The next would be 320 but is held at 300.
  const int delays[] = {0, 0, 5, 10, 20, 40, 80, 160, 300, 300};
  for (int attempt = 0; attempt < 10; ++attempt) {
    unlock("faux mot de passe");
    ASSERT_EQ(error(), vault_text::kWrongPassword) << attempt;
    EXPECT_EQ(wait_seconds(s, now), static_cast<std::uint32_t>(delays[attempt])) << attempt;
    if (delays[attempt] == 0) continue;
    // During the lock-out even the right password is refused, with no key
    // derivation at all (no job comes back).
    advance(std::chrono::seconds(delays[attempt]) - 1500ms);
    EXPECT_FALSE(begin_unlock(s, kPass, now).has_value());
    EXPECT_EQ(error(), "Trop d'essais. Réessaie dans 1 s.");
    EXPECT_EQ(vault_panel_json(s, 10, false, now)["wait"], 1);
    // Less than a whole second left: the command goes through.
    advance(600ms);
    EXPECT_EQ(wait_seconds(s, now), 0u);
  }
  // Ten wrong passwords were tried, and the eight attempts refused during a wait are not counted.
  EXPECT_EQ(s.failed_attempts, 10u);
  unlock(kPass);
  EXPECT_TRUE(s.unlocked);
  EXPECT_EQ(s.failed_attempts, 0u);
  EXPECT_FALSE(s.retry_after.has_value());
}

TEST_F(VaultSession, BrakeAlsoGuardsChangeAndBind) {
  create(kPass);
  // Wrong old passwords feed the same count as failed unlocks, so the third one starts the 5 s
  // wait for all commands that ask for the password.
  for (int i = 0; i < 3; ++i) {
    change("ancien faux", "nouveau mot de passe");
    EXPECT_EQ(error(), vault_text::kOldWrong);
  }
  EXPECT_EQ(s.failed_attempts, 3u);
  // The password is right and the vault is open, yet no job comes back while the wait lasts.
  EXPECT_FALSE(begin_bind(s, kPass, true, now).has_value());
  EXPECT_EQ(error(), "Trop d'essais. Réessaie dans 5 s.");
  EXPECT_FALSE(begin_change(s, kPass, "nouveau mot de passe", now).has_value());
  EXPECT_EQ(error(), "Trop d'essais. Réessaie dans 5 s.");
  advance(5s);
  // The fourth wrong password overall, hence 10 s: the count carries on from one command to the
  // next.
  bind("encore faux", true);
  EXPECT_EQ(error(), vault_text::kWrongPassword);
  EXPECT_EQ(wait_seconds(s, now), 10u);
  // Only an unlock resets the count.
  advance(10s);
  change(kPass, "nouveau mot de passe");
  EXPECT_EQ(s.failed_attempts, 4u);
}

TEST_F(VaultSession, ChangeMasterPassword) {
  // No vault is open yet, so there is nothing to change and the command is refused as locked.
  change(kPass, "nouveau mot de passe");
  EXPECT_EQ(error(), vault_text::kLocked);
  create(kPass);
  add("exemple.fr", "alice", "secret");
  change(kPass, "court");
  EXPECT_EQ(error(), vault_text::kTooShort);
  Salt before = s.salt;
  auto out = change(kPass, "nouveau mot de passe");
  EXPECT_EQ(out.toast, str(vault_text::kChanged));
  EXPECT_FALSE(s.vault_error.has_value());
  // A new password comes with a new salt. The index hashes depend on the salt, so state, file
  // header and index file must all move to it together; otherwise a locked vault would no longer
  // recognise its own sites.
  EXPECT_NE(s.salt, before);
  EXPECT_EQ(peek_header(vault_path()).salt, s.salt);
  EXPECT_EQ(read_index(vault_path()), compute_index(s.entries, s.salt));
  vault_lock(s);
  // Counts as one wrong password, too few to start a wait, so the next unlock runs at once.
  unlock(kPass);
  EXPECT_FALSE(s.unlocked);
  unlock("nouveau mot de passe");
  ASSERT_TRUE(s.unlocked);
  EXPECT_EQ(s.entries.size(), 1u);
}

TEST_F(VaultSession, AFailedSaveOfAChangedPasswordKeepsTheOldKey) {
  create(kPass);
  add("exemple.fr", "alice", "secret");
  Salt salt = s.salt;
  VaultKey key = s.key;
  // The steps are split so that the folder can vanish after the derivation and before the save.
  // The new key is ready by then, but it may replace the old one only once the file has been
  // written with it.
  auto job = begin_change(s, kPass, "nouveau mot de passe", now);
  ASSERT_TRUE(job.has_value());
  auto result = run_vault_job(std::move(*job), &store);
  lose_folder();
  auto out = finish_vault_job(s, std::move(result), &store, now);
  EXPECT_FALSE(out.toast.has_value());
  EXPECT_FALSE(error().empty());
  EXPECT_TRUE(s.unlocked);
  EXPECT_EQ(s.salt, salt);
  EXPECT_EQ(s.key.bytes, key.bytes);
  restore_folder();
  // Later saves go on with the key the file has; the old password still opens.
  add("autre.fr", "", "x");
  // The old password has to open both entries: the one from before the failed change and the one
  // saved after it.
  vault_lock(s);
  unlock("nouveau mot de passe");
  EXPECT_FALSE(s.unlocked);
  unlock(kPass);
  ASSERT_TRUE(s.unlocked);
  EXPECT_EQ(s.entries.size(), 2u);
}

TEST_F(VaultSession, VersionOneIsUpgradedAtFirstUnlock) {
  fs::copy_file(test::fixture("v1.vesk"), vault_path());
  reload();
  Salt old_salt = s.salt;
  EXPECT_EQ(to_hex(old_salt), test::expected()["salt"].get<std::string>());
  // The password stays the same, but the vault is written again as version 2 with a new salt, the
  // current costs and an index made for that salt.
  unlock("motdepasse-v1");
  ASSERT_TRUE(s.unlocked) << error();
  auto h = parse_header(file());
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->version, 2);
  EXPECT_EQ(h->costs, s.new_key_costs);
  EXPECT_NE(h->salt, old_salt);
  EXPECT_EQ(s.salt, h->salt);
  EXPECT_EQ(s.index, compute_index(s.entries, s.salt));
  EXPECT_EQ(read_index(vault_path()), s.index);
  EXPECT_EQ(s.entries.size(), 3u);
  vault_lock(s);
  unlock("motdepasse-v1");
  EXPECT_TRUE(s.unlocked);
}

TEST_F(VaultSession, WeakCostsAreUpgradedToo) {
  fs::copy_file(test::fixture("v2_lanes.vesk"), vault_path());
  reload();
  // Has to come after reload(), which sets the cheap costs again.
  s.new_key_costs = {2048, 2, 1};  // above the file's 1024 KiB
  unlock("motdepasse-v2");
  ASSERT_TRUE(s.unlocked) << error();
  auto h = parse_header(file());
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->costs, (Argon2Costs{2048, 2, 1}));
}

TEST_F(VaultSession, AFailedUpgradeSaveKeepsTheFilesSaltAndKey) {
  fs::copy_file(test::fixture("v1.vesk"), vault_path());
  reload();
  const std::string original = file();
  Salt old_salt = s.salt;
  auto job = begin_unlock(s, "motdepasse-v1", now);
  ASSERT_TRUE(job.has_value());
  auto result = run_vault_job(std::move(*job), &store);
  // The upgrade is already derived, so only its save fails. The vault must open all the same, with
  // the salt, key and costs of the version 1 file still in place: the three belong together, since
  // the next unlock derives the key from what the header says.
  lose_folder();
  auto out = finish_vault_job(s, std::move(result), &store, now);
  restore_folder();
  EXPECT_TRUE(out.opened);
  EXPECT_TRUE(s.unlocked);
  EXPECT_FALSE(s.vault_error.has_value());  // the upgrade failure is not reported
  EXPECT_EQ(file(), original);
  EXPECT_EQ(s.salt, old_salt);
  EXPECT_EQ(s.costs(), kVersion1Costs);
  // The next save writes version 2 with the key the memory holds, and the
  // index matches the salt in the file.
  add("nouveau.fr", "", "p");
  auto h = parse_header(file());
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->version, 2);
  EXPECT_EQ(h->salt, old_salt);
  EXPECT_EQ(read_index(vault_path()), compute_index(s.entries, peek_header(vault_path()).salt));
  vault_lock(s);
  unlock("motdepasse-v1");
  ASSERT_TRUE(s.unlocked);
  // Three entries from the version 1 file and the one added after the failed upgrade.
  EXPECT_EQ(s.entries.size(), 4u);
}

TEST_F(VaultSession, AFailedUpgradeDerivationLeavesTheVaultLocked) {
  fs::copy_file(test::fixture("v1.vesk"), vault_path());
  reload();
  // Starts above zero, so that the reset by a right password can be seen.
  s.failed_attempts = 2;
  // Argon2 needs at least 8 KiB of memory per lane, so 4 KiB is refused. The file's own key is
  // still derived and accepted; it is the second derivation, for the upgrade, that fails.
  s.new_key_costs = {4, 1, 1};  // refused by Argon2
  unlock("motdepasse-v1");
  EXPECT_FALSE(s.unlocked);
  EXPECT_EQ(error(), vault_text::kKdfParams);
  EXPECT_EQ(s.failed_attempts, 0u);  // the password itself was right
  // The two fallbacks differ, "" in file() and "x" here, so two files that cannot be read do not
  // pass for equal ones.
  EXPECT_EQ(file(), read_file(test::fixture("v1.vesk")).value_or("x"));
}

TEST_F(VaultSession, HostileCostsAreRefusedQuickly) {
  std::string f = read_file(test::fixture("v2_lanes.vesk")).value_or("");
  // Makes sure the file is long enough for the writes to bytes 9 to 12 below.
  ASSERT_GT(f.size(), 81u);
  // Four 0xFF bytes give 2^32 - 1 KiB whatever the byte order. The refusal has to come before any
  // such memory is asked for, and it does not count as a wrong password.
  for (int k = 0; k < 4; ++k) f[9 + k] = '\xff';  // 4 TiB of Argon2 memory
  write_file_atomic(vault_path(), f);
  reload();
  unlock("motdepasse-v2");
  EXPECT_EQ(error(), vault_text::kKdfParams);
  EXPECT_EQ(s.failed_attempts, 0u);
}

TEST_F(VaultSession, BindAndDetach) {
  create(kPass);
  add("exemple.fr", "alice", "secret");
  auto out = bind(kPass, true);
  EXPECT_EQ(out.toast, str(vault_text::kBound));
  EXPECT_TRUE(s.bound);
  ASSERT_TRUE(s.machine_secret.has_value());
  // Byte 8, right after the eight characters of the file's mark, tells whether the vault is bound:
  // 1 here, 0 again once it is detached.
  EXPECT_EQ(file()[8], 1);
  EXPECT_TRUE(peek_header(vault_path()).bound);

  vault_lock(s);
  store.available = false;  // the key store is gone: the vault does not open here
  // The password is right but the machine secret cannot be had, so the error names another machine
  // and the brake does not count it.
  unlock(kPass);
  EXPECT_EQ(error(), vault_text::kOtherMachine);
  EXPECT_EQ(s.failed_attempts, 0u);
  store.available = true;
  unlock(kPass);
  ASSERT_TRUE(s.unlocked);
  EXPECT_TRUE(s.machine_secret.has_value());

  // Saving a bound vault never waits on the key store: the sealed secret
  // read at unlock is written again as it is.
  const int lookups = store.lookups;
  add("autre.fr", "", "x");
  EXPECT_EQ(store.lookups, lookups);
  vault_lock(s);
  unlock(kPass);
  ASSERT_TRUE(s.unlocked);

  out = bind(kPass, false);
  EXPECT_EQ(out.toast, str(vault_text::kDetached));
  EXPECT_FALSE(s.bound);
  EXPECT_FALSE(s.machine_secret.has_value());
  EXPECT_EQ(file()[8], 0);
  vault_lock(s);
  // With the key store gone again, only a vault that is really detached can open.
  store.available = false;
  unlock(kPass);
  EXPECT_TRUE(s.unlocked);
  EXPECT_EQ(s.entries.size(), 2u);
}

TEST_F(VaultSession, BindingWithoutAKeyStoreIsRefused) {
  create(kPass);
  const std::string before = file();
  store.available = false;
  // The password is right but the secret cannot be stored, so neither state nor file may change: a
  // vault marked as bound without its secret could not be opened again.
  bind(kPass, true);
  EXPECT_EQ(error(), vault_text::kProtectRefused);
  EXPECT_FALSE(s.bound);
  EXPECT_FALSE(s.machine_secret.has_value());
  EXPECT_EQ(file(), before);

  // No store at all (no Secret Service binding in this session).
  auto job = begin_bind(s, kPass, true, now);
  ASSERT_TRUE(job.has_value());
  finish_vault_job(s, run_vault_job(std::move(*job), nullptr), nullptr, now);
  EXPECT_EQ(error(), vault_text::kProtectRefused);
  EXPECT_EQ(file(), before);

  bind(kPass, false);  // detaching needs no key store
  EXPECT_FALSE(s.vault_error.has_value());
  bind("mauvais mot de passe", true);
  EXPECT_EQ(error(), vault_text::kWrongPassword);
  // The count is 1, so the two refusals for want of a key store did not add to it.
  EXPECT_EQ(s.failed_attempts, 1u);
}

TEST_F(VaultSession, AFailedSaveWhileBindingKeepsTheOldBinding) {
  create(kPass);
  VaultKey key = s.key;
  auto job = begin_bind(s, kPass, true, now);
  ASSERT_TRUE(job.has_value());
  // The folder is lost after the job has its result. If the state took the new binding before the
  // save succeeded, the add below would write a bound vault that the user was never told about.
  auto result = run_vault_job(std::move(*job), &store);
  lose_folder();
  finish_vault_job(s, std::move(result), &store, now);
  restore_folder();
  EXPECT_FALSE(error().empty());
  EXPECT_FALSE(s.bound);
  EXPECT_FALSE(s.machine_secret.has_value());
  EXPECT_EQ(s.key.bytes, key.bytes);
  add("exemple.fr", "", "x");
  vault_lock(s);
  // Without a key store, the unlock works only if the later save left the file unbound.
  store.available = false;
  unlock(kPass);
  EXPECT_TRUE(s.unlocked);
}

TEST_F(VaultSession, WorkFinishingAfterALockIsDropped) {
  create(kPass);
  vault_lock(s);
  auto job = begin_unlock(s, kPass, now);
  ASSERT_TRUE(job.has_value());
  EXPECT_FALSE(begin_unlock(s, kPass, now).has_value());  // one derivation at a time
  auto result = run_vault_job(std::move(*job), &store);
  // The lock comes between the derivation and its end. The result holds a key that would open the
  // vault, so finish_vault_job has to notice the lock and drop it.
  vault_lock(s);  // the quit sequence, or the user, locks meanwhile
  finish_vault_job(s, std::move(result), &store, now);
  EXPECT_FALSE(s.unlocked);
  EXPECT_TRUE(s.key.is_zero());

  // A wrong password tried before the lock still counts.
  job = begin_unlock(s, "faux", now);
  ASSERT_TRUE(job.has_value());
  result = run_vault_job(std::move(*job), &store);
  vault_lock(s);
  finish_vault_job(s, std::move(result), &store, now);
  EXPECT_EQ(s.failed_attempts, 1u);

  // A password change finishing after a lock changes nothing.
  unlock(kPass);
  // The whole file is kept for comparison: had the dropped change been saved, its new salt alone
  // would make the bytes differ.
  const std::string before = file();
  job = begin_change(s, kPass, "nouveau mot de passe", now);
  ASSERT_TRUE(job.has_value());
  result = run_vault_job(std::move(*job), &store);
  vault_lock(s);
  finish_vault_job(s, std::move(result), &store, now);
  EXPECT_EQ(file(), before);
  unlock(kPass);
  EXPECT_TRUE(s.unlocked);
}

TEST_F(VaultSession, UnlockingAnOpenVaultNeverDropsNewerEntries) {
  create(kPass);
  auto job = begin_unlock(s, kPass, now);
  ASSERT_TRUE(job.has_value());
  auto result = run_vault_job(std::move(*job), &store);  // reads the empty vault
  add("exemple.fr", "alice", "secret");                 // saved meanwhile
  // The result carries the empty list read before the add. Using it would lose the new entry,
  // first in memory and then on disk at the next save, so the unlock reports success and the open
  // vault keeps its own entries.
  auto out = finish_vault_job(s, std::move(result), &store, now);
  EXPECT_TRUE(out.opened);
  EXPECT_TRUE(s.unlocked);
  ASSERT_EQ(s.entries.size(), 1u);
  add("autre.fr", "", "x");
  vault_lock(s);
  unlock(kPass);
  EXPECT_EQ(s.entries.size(), 2u);
}

TEST_F(VaultSession, LockWipesSecretsAndKeepsTheErrorLine) {
  create(kPass);
  // Binding puts a machine secret in the state, so there is one for the lock to wipe.
  bind(kPass, true);
  add("exemple.fr", "alice", "secret");
  // Set by hand, along with the error line, to show that the lock leaves both alone.
  s.pending_save = true;
  s.vault_error = "x";
  vault_lock(s);
  EXPECT_FALSE(s.unlocked);
  EXPECT_TRUE(s.key.is_zero());
  EXPECT_FALSE(s.machine_secret.has_value());
  EXPECT_TRUE(s.entries.empty());
  EXPECT_TRUE(s.pending_save);
  EXPECT_EQ(error(), "x");
  EXPECT_TRUE(s.bound);  // still known: the file is bound
}

}  // namespace
}  // namespace vesk
