#pragma once
// The vault's part of the state snapshots sent to the shell page. Passwords
// never appear in them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"
#include "util/json.h"
#include "vault/vault_state.h"

namespace vesk {

// {exists, unlocked} for the bar.
OrderedJson vault_bar_json(const VaultState& state);

// The panel's `vault` object: exists, unlocked, error, entries ({id, site,
// user}; empty while locked), pendingSave, import, never, bound, lockMin,
// lockHidden, wait. `import` and `never` belong to the import and the login
// offers; they are passed in as those parts keep them.
OrderedJson vault_panel_json(const VaultState& state, std::uint32_t lock_min, bool lock_hidden,
                             TimePoint now, const OrderedJson& import = nullptr,
                             const std::vector<std::string>& never = {});

}  // namespace vesk
