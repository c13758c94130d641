#pragma once
// The installed extensions, read from their folders' manifests.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

namespace fs = std::filesystem;

struct ExtensionInfo {
  std::string id;       // folder name
  std::string name;     // manifest "name", localised; "Extension" when missing
  std::string version;  // manifest "version", or empty
  std::string popup;    // toolbar popup page, leading "/" removed, or empty
  std::string options;  // options page, leading "/" removed, or empty
  fs::path dir;
};

// Every folder of `extensions_dir` named by an extension id (staging folders
// ending in ".tmp", ".upd" and ".del" are not ids) that holds a manifest.json.
// A manifest that cannot be read still lists the extension with defaults.
// Names that are message references are looked up in `first_language`, then
// the manifest's default locale (or "en"), then "en". Sorted by lower-cased
// name, ties in folder order.
std::vector<ExtensionInfo> list_installed(const fs::path& extensions_dir, std::string_view first_language);

// Whether an imported unpacked folder's marker is present.
bool is_local_extension(const fs::path& folder);

// What an update check asks the store about: the (id, version) of each listed
// extension that came from the store (imported folders have no store copy),
// or of `only_id` alone when given.
std::vector<std::pair<std::string, std::string>> update_candidates(const std::vector<ExtensionInfo>& installed,
                                                                   std::optional<std::string_view> only_id);

}  // namespace vesk
