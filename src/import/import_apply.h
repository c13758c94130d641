#pragma once
// Putting the accounts read from a file into the vault, and the summary the
// vault page shows after it.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "import/import_read.h"
#include "platform/secret_store.h"
#include "platform/types.h"
#include "util/result.h"
#include "vault/vault_state.h"

namespace vesk {

struct ImportCounts {
  std::size_t added = 0, updated = 0, same = 0, ignored = 0;
  std::set<std::string> sites;  // every imported site, to keep signed in
};

// Applies every account in file order with vault_add's upsert rule (same
// site and user: the password replaced; else a new entry), records activity,
// then saves the vault once when anything was added or updated.
// All or nothing: no account, a locked vault or a failed save leave the
// vault's entries exactly as before, and the error text says why.
Result<ImportCounts> import_accounts(VaultState& vault, const ImportRead& read, SecretStore* store,
                                     TimePoint now, std::uint64_t now_us);

// "3 mots de passe importés · 1 mis à jour · 2 déjà là · 1 ligne ignorée.
// Connexion gardée sur 2 sites."
std::string import_summary(const ImportCounts& counts);

}  // namespace vesk
