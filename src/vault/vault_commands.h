#pragma once
// The vault commands that need no key derivation; they run on the UI thread
// as they arrive. Each records activity (for the automatic lock) as the
// command defines, and reports failures through `vault_error`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/secret_store.h"
#include "platform/types.h"
#include "util/json.h"
#include "vault/vault_jobs.h"
#include "vault/vault_state.h"

namespace vesk {

// vault.lock (also the quit-time lock): see lock_vault.
void vault_lock(VaultState& state);

// vault.add: the typed site (an address or a bare host) is reduced to its
// site key first. On success `keep_site` asks the caller to add the site to
// the kept sites and show add_saved_toast().
VaultOutcome vault_add(VaultState& state, std::string_view typed_site, std::string_view user,
                       std::string_view pass, SecretStore* store, TimePoint now,
                       std::uint64_t now_us);
// "Enregistré · connexion gardée" when the site was newly kept, else "Enregistré".
std::string add_saved_toast(bool newly_kept);

// vault.del: the error line on failure only.
void vault_del(VaultState& state, std::uint64_t id, SecretStore* store, TimePoint now);

// vault.reveal: the script to run in the panel tab, or nothing (no such
// entry, or locked). Built in a wiped buffer: it holds the password.
std::optional<Secret> vault_reveal(VaultState& state, std::uint64_t id, TimePoint now);

// vault.copy: what to put on the clipboard. A password goes with the hints
// that keep it out of clipboard history, and is cleared after `clear_after`
// if the clipboard still holds exactly it (clipboard_should_clear).
struct ClipboardCopy {
  Secret text;
  bool is_password = false;
  std::optional<std::chrono::seconds> clear_after;
  std::string toast;
};
std::optional<ClipboardCopy> vault_copy(VaultState& state, std::uint64_t id, std::string_view what,
                                        TimePoint now);
bool clipboard_should_clear(std::string_view clipboard_text, const Secret& copied);

// vault.fill: target_site is the site key of the tab to fill, nothing when
// there is no such tab. `fill` holds the login to fill when the sites match;
// `return_to_target` asks to bring the user back to that tab.
struct FillDecision {
  bool found = false;
  std::optional<std::pair<Secret, Secret>> fill;  // user, password
  std::string toast;
  bool return_to_target = false;
};
FillDecision vault_fill(VaultState& state, std::uint64_t id,
                        std::optional<std::string_view> target_site, TimePoint now);

// vault.lockmin argument: a non-negative integer clamped to 1..120; anything
// else gives 10.
std::uint32_t lock_min_from_arg(const Json& min);
// An entry id argument: a non-negative integer taken whole (entry ids are
// microsecond times, far past 32 bits); anything else is 0, which names no entry.
std::uint64_t entry_id_from_arg(const Json& id);

}  // namespace vesk
