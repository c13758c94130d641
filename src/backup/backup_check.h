#pragma once
// What of an archive may come back into the data folder: the whole archive
// is checked before anything of it is used, and only entries of the exact
// names of a backup are ever taken.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace vesk {

// One entry to restore: where it is in the archive, and its target path
// relative to the data folder ("icones/<name>" for an icon).
struct RestoreItem {
  std::uint64_t index = 0;
  std::string entry;
  std::string target;
  std::uint64_t max_bytes = 0;
};

struct CheckedBackup {
  Json manifest;                   // read once, for whoever needs more of it
  std::vector<std::string> exts;   // the manifest's text elements of `exts`
  bool vault = false;              // the manifest says the vault is in it
  std::vector<RestoreItem> items;  // what a restore writes, in archive order
  bool has_icons = false;
  // The vault a restore would take is bound to an account: its sealed
  // secret (see archived_vault_seal).
  std::optional<std::string> vault_seal;
};

// The archive as a restore would take it. with_vault: the person asked for
// the vault (taken only when the manifest says so too). An archive that is
// not a ZIP, is damaged, has no manifest of ours, holds a name twice, a name
// with a path, too many entries or one too large is refused with a message
// for the person.
Result<CheckedBackup> check_backup(const std::filesystem::path& archive, bool with_vault);

// The ids an archive lists, kept when each is exactly a store extension id.
std::vector<std::string> restorable_ext_ids(const std::vector<std::string>& ids);

}  // namespace vesk
