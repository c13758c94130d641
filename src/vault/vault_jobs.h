#pragma once
// The vault commands that derive a key (create, unlock, change, bind). Argon2
// takes a noticeable time with 128 MiB, so each of these runs in three steps:
//
//   begin_*            UI thread: the checks that need no key (locked, guessing
//                      brake, password length, file present); either the
//                      command ends here (error in vault_error) or a VaultJob
//                      holding copies of everything the work needs comes back.
//   run_vault_job      any thread: reads the file, derives keys, talks to the
//                      key store; touches nothing shared.
//   finish_vault_job   UI thread: applies the result in the command's order
//                      (counting a wrong password, taking over the keys,
//                      saving, rebuilding the index, reporting).
//
// Only one job runs at a time (`busy`); a lock meanwhile makes the result
// stale and it is dropped (a wrong password is still counted).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/secret_store.h"
#include "platform/types.h"
#include "vault/vault_state.h"

namespace vesk {

enum class VaultJobKind { Create, Unlock, Change, Bind };

struct VaultJob {
  VaultJobKind kind = VaultJobKind::Unlock;
  std::uint64_t generation = 0;
  std::uint64_t revision = 0;
  std::filesystem::path path;
  Secret pass;      // create: new password; unlock, bind: the password; change: the old one
  Secret new_pass;  // change only
  bool on = false;  // bind only
  std::optional<Secret> machine_secret;  // change: the one held now
  Argon2Costs costs = kDefaultCosts;     // of the key to make
};

struct NewKey {
  VaultKey key;
  Salt salt{};
  Argon2Costs costs;
  std::optional<Secret> machine_secret;  // bind: the new one (none when detaching)
  std::string sealed_secret;             // bind: the new one as the key store sealed it
};

struct VaultJobResult {
  VaultJobKind kind = VaultJobKind::Unlock;
  std::uint64_t generation = 0;
  std::uint64_t revision = 0;
  bool on = false;
  std::optional<std::string> error;   // the first failure, as the command reports it
  bool wrong_password = false;        // the check failed on the password: counted
  bool password_ok = false;           // unlock: the password opened the file
  std::optional<LoadedVault> opened;  // unlock
  std::optional<NewKey> new_key;      // create, change, bind; unlock when upgrading
};

// What the UI thread does after a vault command besides pushing the state.
struct VaultOutcome {
  std::optional<std::string> toast;
  // The vault was just opened (create or unlock): finish the login work that
  // waited for it (the pending save, the page that asked to unlock).
  bool opened = false;
  // vault.add saved: this site joins the kept sites (and, if new there, the
  // settings are saved and the toast is add_saved_toast(true)).
  std::optional<std::string> keep_site;
};

// Master passwords: at least 8 Unicode code points, used exactly as typed.
bool long_enough(std::string_view pass);

std::optional<VaultJob> begin_create(VaultState& state, std::string_view pass);
std::optional<VaultJob> begin_unlock(VaultState& state, std::string_view pass, TimePoint now);
std::optional<VaultJob> begin_change(VaultState& state, std::string_view old_pass,
                                     std::string_view new_pass, TimePoint now);
std::optional<VaultJob> begin_bind(VaultState& state, std::string_view pass, bool on, TimePoint now);

VaultJobResult run_vault_job(VaultJob job, SecretStore* store);

VaultOutcome finish_vault_job(VaultState& state, VaultJobResult result, SecretStore* store,
                              TimePoint now);

// begin + run + finish on the calling thread (tests, tools). With no job
// (the command ended in begin_*) nothing more happens.
VaultOutcome run_inline(VaultState& state, std::optional<VaultJob> job, SecretStore* store,
                        TimePoint now);

}  // namespace vesk
