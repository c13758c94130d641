#pragma once
// The folders of the extensions folder and their life cycle: an extension is
// built under a working folder ending in ".tmp", a downloaded update waits
// under "<id>.upd", and an old copy is moved to a name ending in ".del"
// before it is removed. Start-up clears the leftovers and swaps updates in.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "util/result.h"

namespace vesk {

namespace fs = std::filesystem;

// Allowed-site lists by extension id (the `ext_sites` setting).
using SiteLists = std::map<std::string, std::vector<std::string>, std::less<>>;

// Moves `incoming` to `target`, replacing what was there. The old folder is
// first moved aside (to the target's name + ".del") so that a failed move
// puts it back instead of losing it.
Result<void> replace_folder(const fs::path& incoming, const fs::path& target);

// Start-up: removes every entry whose name ends in ".tmp" or ".del"
// (interrupted installs and removals). Errors are ignored.
void remove_leftovers(const fs::path& extensions_dir);

// Start-up: moves every "<id>.upd" folder over its extension's folder. When a
// swap fails the old version stays in place. The site restriction of an
// extension is written into its new folder before the swap (the package
// comes without one): when that fails, the update stays staged and the old
// version in place, never the new one with access to every site.
struct StagedUpdates {
  std::vector<std::string> updated;
  // Updates still waiting, with why.
  std::vector<std::pair<std::string, std::string>> held;
};
StagedUpdates apply_staged_updates(const fs::path& extensions_dir, const SiteLists& sites);

// `ext.del`: removes the extension's folder; when it cannot be removed it is
// moved to "<id>.del" for the next start. "ID invalide" for anything that is
// not exactly an id.
Result<void> delete_extension_folder(const fs::path& extensions_dir, std::string_view id);

// `ext.unpacked` once the user has chosen a folder: copies it to
// extensions/<id>, where the id comes from the folder's path, with the
// ".vesk-local" marker holding that path. Returns the installed folder.
Result<fs::path> import_unpacked_folder(const fs::path& chosen, const fs::path& extensions_dir);

}  // namespace vesk
