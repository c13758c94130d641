/*
 * Keeps the extensions the engine runs in step with the folders on disk. The live map goes from an
 * extension's own id to the id the engine gave it: add_to_runtime and unload_extension change it,
 * and page addresses are matched through it. The installed list is cached for one language until
 * forget_installed drops it, and filling it again also unloads extensions whose folder has gone.
 */
#include "main/extensions/ext_runtime.h"

#include <algorithm>
#include <system_error>

#include "extensions/extension_id.h"
#include "extensions/extension_storage.h"
#include "extensions/installed.h"
#include "main/extensions/ext_popup.h"
#include "settings/i18n/language.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

// A missing entry and an empty list differ: cmd_sites stores an empty list when access to all
// sites is switched off.
std::optional<std::vector<std::string>> sites_of(const AppState& s, const std::string& id) {
  auto it = s.settings.ext_sites.find(id);
  if (it == s.settings.ext_sites.end()) return std::nullopt;
  return it->second;
}

}  // namespace

fs::path extension_storage_file(const AppState& s, const std::string& id) {
  return extension_storage_file(s.data_dir.root, id);
}

bool is_installed_id(const AppState& s, const std::string& id) {
  // The shape is tested first, so text that is not an id is never looked up on disk. With the
  // error_code, a folder that cannot be read counts as not installed instead of throwing.
  std::error_code ec;
  return is_extension_id(id) && fs::is_regular_file(s.data_dir.extensions_dir / id / "manifest.json", ec);
}

Result<void> add_to_runtime(AppState& s, const std::string& id, const fs::path& folder, bool enabled) {
  ExtensionLoad load{.id = id,
                     .dir = folder,
                     .enabled = enabled,
                     .sites = sites_of(s, id),
                     .storage_file = extension_storage_file(s, id),
                     .language = active_language()};
  auto runtime_id = s.web->extensions().add(load);
  if (!runtime_id) {
    // The entry goes even if an earlier copy had loaded, so is_live does not report an extension
    // whose last load failed.
    s.extensions.live.erase(id);
    return fail(runtime_id.error());
  }
  s.extensions.live[id] = *runtime_id;
  return {};
}

void unload_extension(AppState& s, const std::string& id) {
  // The engine is called just for an id that was live, so unloading twice does no harm.
  if (s.extensions.live.erase(id) == 0) return;
  s.web->extensions().remove(id);
}

bool is_live(const AppState& s, const std::string& id) { return s.extensions.live.contains(id); }

std::string extension_of_page(const AppState& s, const std::string& url) {
  // An address built with an empty page is the prefix shared by that extension's pages.
  for (const auto& [id, runtime_id] : s.extensions.live)
    if (url.starts_with(extension_page_url(runtime_id, ""))) return id;
  return "";
}

// The reference points into the cache: do not keep it across forget_installed, or across another
// call after a language change.
const std::vector<ExtensionInfo>& installed_extensions(AppState& s) {
  auto& cache = s.extensions.installed;
  std::string language = active_language();
  if (!cache || cache->first != language) {
    cache.emplace(language, list_installed(s.data_dir.extensions_dir, language));
    // One whose folder went while vesk ran (deleted by hand) stops running.
    std::vector<std::string> gone;
    // The ids are gathered first because unload_extension erases from the map this loop walks.
    for (const auto& [id, runtime_id] : s.extensions.live)
      if (std::none_of(cache->second.begin(), cache->second.end(), [&](const ExtensionInfo& e) { return e.id == id; }))
        gone.push_back(id);
    for (const std::string& id : gone) unload_extension(s, id);
  }
  return cache->second;
}

void forget_installed(AppState& s) { s.extensions.installed.reset(); }

void load_installed_extensions(AppState& s) {
  if (!s.web) return;
  // The callback keeps a reference to s, so s must outlive it.
  s.web->extensions().set_open_options([&s](const std::string& id) { open_options_page(s, id); });
  for (const ExtensionInfo& e : installed_extensions(s))
    (void)add_to_runtime(s, e.id, e.dir, !s.settings.disabled_exts.contains(e.id));
}

}  // namespace vesk
