/*
 * Keeps the in-memory vault: the locked state read at start-up, the lock that wipes it, the save,
 * and the lookup and change of logins. A locked state still answers pair_status through the index
 * and the salt, which lock_vault leaves in place. After upsert_entry the caller has to run
 * save_vault for the change to reach the file and the index.
 */
#include "vault/vault_state.h"

#include <algorithm>
#include <chrono>

#include "vault/vault_texts.h"

namespace vesk {

VaultState prepare_vault_state(const std::filesystem::path& vault_path, TimePoint now) {
  VaultState s;
  s.path = vault_path;
  HeaderPeek peek = peek_header(vault_path);
  s.salt = peek.salt;
  s.bound = peek.bound;
  s.index = read_index(vault_path);
  s.last_activity = now;
  return s;
}

void lock_vault(VaultState& s) {
  s.key.wipe();
  s.unlocked = false;
  if (s.machine_secret) s.machine_secret->wipe();
  s.machine_secret.reset();
  s.sealed_secret.clear();
  for (auto& e : s.entries) {
    e.user.wipe();
    e.pass.wipe();
  }
  s.entries.clear();
  // Clearing busy lets a new job begin while the old one may still run; the raised generation
  // marks the old one as stale.
  ++s.generation;
  s.busy = false;
}

Result<void> save_vault(VaultState& s, SecretStore* store) {
  if (!s.unlocked) return fail(std::string(vault_text::kLocked));
  ++s.revision;
  auto written = write_vault_file(s.path, s.entries, s.key_material(), store);
  // A failed write leaves the index as it was, though the revision has already gone up.
  if (!written) return written;
  rebuild_index(s.index, s.path, s.entries, s.salt);
  return {};
}

int pair_status(const VaultState& s, std::string_view site, std::string_view user,
                std::string_view pass) {
  std::string nsite = normalize_site(site);
  std::string_view nuser = normalize_user(user);
  // Without the entries no password can be compared, so here 2 says only that the site and user
  // are known.
  if (!s.unlocked) return s.index.contains(pair_hash(s.salt, nsite, nuser)) ? 2 : 0;
  for (const auto& e : s.entries)
    if (e.site == nsite && e.user.view() == nuser) return e.pass.equals(pass) ? 2 : 1;
  return 0;
}

UpsertResult upsert_entry(std::vector<Entry>& entries, std::string_view site,
                          std::string_view user, std::string_view pass, std::uint64_t now_us) {
  std::string nsite = normalize_site(site);
  std::string_view nuser = normalize_user(user);
  for (auto& e : entries) {
    if (e.site != nsite || e.user.view() != nuser) continue;
    if (e.pass.equals(pass)) return UpsertResult::Unchanged;
    e.pass.wipe();
    e.pass.append(pass);
    return UpsertResult::Updated;
  }
  // A clock set back does not bring a smaller id: with a largest id of 1500, now_us 1000 gives
  // 1501 and now_us 2000 gives 2000.
  std::uint64_t largest = 0;
  for (const auto& e : entries) largest = std::max(largest, e.id);
  Entry e;
  // Past the largest id no new id exists; keep the largest (the list then
  // holds a repeated id, which the commands treat as one entry).
  e.id = std::max(now_us, largest == UINT64_MAX ? largest : largest + 1);
  e.site = std::move(nsite);
  e.user.append(nuser);
  e.pass.append(pass);
  entries.push_back(std::move(e));
  return UpsertResult::Added;
}

std::uint64_t unix_micros_now() {
  auto d = std::chrono::system_clock::now().time_since_epoch();
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  // A clock before 1970 gives 0; the bare cast would wrap to a huge id.
  return us < 0 ? 0 : static_cast<std::uint64_t>(us);
}

}  // namespace vesk
