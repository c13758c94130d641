#pragma once
// The vault as the browser holds it: locked (salt, bound flag and index from
// the files, no secret) or unlocked (key, entries, machine secret).
// Owned by the UI thread; workers only ever get copies (see vault_jobs.h).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/secret_store.h"
#include "platform/types.h"
#include "util/result.h"
#include "vault/entry.h"
#include "vault/vault_crypto.h"
#include "vault/vault_file.h"
#include "vault/vault_index.h"

namespace vesk {

struct VaultState {
  std::filesystem::path path;            // "coffre.vesk"
  std::vector<Entry> entries;            // empty while locked
  bool unlocked = false;
  VaultKey key;                          // all zero while locked
  std::optional<Secret> machine_secret;  // while unlocked and bound
  // The machine secret as the key store sealed it (the file header's bytes),
  // kept while unlocked and bound so that saving never calls the key store,
  // which may prompt or stall, on the window's thread.
  std::string sealed_secret;
  bool bound = false;
  Salt salt{};
  std::uint32_t m_cost = kDefaultCosts.m_cost;
  std::uint32_t t_cost = kDefaultCosts.t_cost;
  std::uint32_t p_cost = kDefaultCosts.p_cost;
  TimePoint last_activity{};
  std::uint32_t failed_attempts = 0;
  std::optional<TimePoint> retry_after;
  VaultIndex index;
  std::optional<std::string> vault_error;
  bool pending_save = false;

  // Costs of every key this program makes (create, change, bind, upgrade);
  // a vault opened with lower costs is upgraded. Always kDefaultCosts in the
  // browser; tests lower it to keep each derivation short.
  Argon2Costs new_key_costs = kDefaultCosts;

  // A key derivation runs on a worker: no second one starts meanwhile.
  bool busy = false;
  // Bumped by every lock; work started before a lock is not applied after it.
  std::uint64_t generation = 0;
  // Bumped by every save: an unlock read before it holds older entries.
  std::uint64_t revision = 0;

  Argon2Costs costs() const { return {m_cost, t_cost, p_cost}; }
  KeyMaterial key_material() const {
    return {key, salt, costs(), bound, machine_secret ? &*machine_secret : nullptr, sealed_secret};
  }
};

// The locked state at start-up: salt and bound flag from the file header
// (zeros and false when missing or damaged), the default costs, the index
// from "coffre.idx", last activity = now.
VaultState prepare_vault_state(const std::filesystem::path& vault_path, TimePoint now);

// Every lock (command, automatic, quit): key zeroed, machine secret zeroed
// and dropped, every entry's user name and password zeroed, list emptied.
// The error line and the pending save stay. Work in flight is abandoned.
void lock_vault(VaultState& state);

// Writes the whole vault with the state's key, then rebuilds the index.
// Locked: the locked text, nothing written.
Result<void> save_vault(VaultState& state, SecretStore* store);

// 0, 1 or 2: locked, 2 when the pair is in the index, else 0; unlocked, for
// the entry with exactly this site and user: 2 same password, 1 another,
// 0 no such entry.
int pair_status(const VaultState& state, std::string_view site, std::string_view user,
                std::string_view pass);

enum class UpsertResult { Added, Updated, Unchanged };
// Adds a login or replaces the password of the entry with the same site and
// user (normalised here). New ids: max(now in µs since 1970, largest id + 1).
UpsertResult upsert_entry(std::vector<Entry>& entries, std::string_view site,
                          std::string_view user, std::string_view pass, std::uint64_t now_us);

// The current time in microseconds since 1970-01-01 UTC, for new ids.
std::uint64_t unix_micros_now();

}  // namespace vesk
