#pragma once
// The extensions the engine runs: loading a folder into it, taking one out,
// and the start-up load of every installed extension.
#include <filesystem>
#include <string>

#include "main/app/app_state.h"
#include "util/result.h"

namespace vesk {

// Loads the extension's folder into the engine (replacing a copy already
// there); it is live from then on. The error says why it cannot run.
Result<void> add_to_runtime(AppState& s, const std::string& id, const std::filesystem::path& folder,
                            bool enabled);
void unload_extension(AppState& s, const std::string& id);
bool is_live(const AppState& s, const std::string& id);

// The live extension whose page `url` is ("chrome-extension://<its id>/…"),
// or "" for any other address: a tab opened there gets that extension's API.
std::string extension_of_page(const AppState& s, const std::string& url);

// The installed extensions (`list_installed` in the interface language),
// kept from one snapshot to the next; forget_installed after any change to
// the extensions folder.
const std::vector<ExtensionInfo>& installed_extensions(AppState& s);
void forget_installed(AppState& s);

// Every installed extension, switched on or off as the settings say.
void load_installed_extensions(AppState& s);

// Where an extension's stored data lives; removed with it.
std::filesystem::path extension_storage_file(const AppState& s, const std::string& id);

// An id a page sent that names an installed extension: 32 letters a–p and a
// folder with a manifest.
bool is_installed_id(const AppState& s, const std::string& id);

}  // namespace vesk
