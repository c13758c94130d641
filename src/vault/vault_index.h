#pragma once
// "coffre.idx": salted SHA-256 hashes of every saved site and site-and-user
// pair, so that while the vault is locked the browser can still tell whether
// a login is already saved (and stay quiet) without holding any secret.
#include <filesystem>
#include <unordered_set>
#include <string>
#include <string_view>
#include <vector>

#include "vault/entry.h"
#include "vault/vault_crypto.h"

namespace vesk {

namespace fs = std::filesystem;

using VaultIndex = std::unordered_set<std::string>;

// Beside the vault, same name with the extension "idx".
fs::path index_path(const fs::path& vault_path);

// Lower-case hex of SHA-256(salt ‖ site).
std::string site_hash(const Salt& salt, std::string_view site);
// Lower-case hex of SHA-256(salt ‖ "u" ‖ 0 ‖ site ‖ 0 ‖ user).
std::string pair_hash(const Salt& salt, std::string_view site, std::string_view user);

VaultIndex compute_index(const std::vector<Entry>& entries, const Salt& salt);
// The set in the file; empty when the file is missing, unreadable or not a
// JSON array of strings.
VaultIndex read_index(const fs::path& vault_path);
// Recomputes the set; when it differs from `index`, replaces it and rewrites
// the file. A failed write is ignored: the set in memory is kept.
void rebuild_index(VaultIndex& index, const fs::path& vault_path,
                   const std::vector<Entry>& entries, const Salt& salt);

// Queries while locked; site and user are normalised as stored first.
bool site_known(const VaultIndex& index, const Salt& salt, std::string_view site);
bool pair_known(const VaultIndex& index, const Salt& salt, std::string_view site,
                std::string_view user);

}  // namespace vesk
