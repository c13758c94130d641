/*
 * Builds the JSON summary of an installed extension from its manifest and its folder on disk. Host
 * patterns are gathered from the permission lists and the content scripts, then boiled down to a
 * flag for all sites and a short sorted list; other permissions are listed as they stand. Missing
 * or odd manifest members fall back to defaults, so only a folder without manifest.json gives
 * null.
 */
#include "extensions/details.h"

#include <algorithm>
#include <system_error>

#include "extensions/manifest.h"
#include "extensions/site_access.h"

namespace vesk {

namespace {

constexpr std::size_t kMaxListedSites = 30;

// Adds up regular files and leaves links out, so a linked file's size is not counted. An error in
// the walk ends it and the total so far is returned; an error on one file, kept in its own
// kind_ec, only skips that file.
std::uint64_t folder_size(const fs::path& folder) {
  std::uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    if (it->is_regular_file(kind_ec) && !it->is_symlink(kind_ec)) {
      auto size = it->file_size(kind_ec);
      if (!kind_ec) total += size;
    }
  }
  return total;
}

}  // namespace

Json extension_details(const fs::path& folder, std::string_view interface_language,
                       const std::optional<std::vector<std::string>>& custom) {
  std::error_code ec;
  if (!fs::is_regular_file(folder / "manifest.json", ec)) return nullptr;
  // symlink_status looks at the link itself, so even a link to nothing counts as present.
  const bool changed = fs::exists(fs::symlink_status(folder / "manifest.orig.json", ec));
  Json manifest = read_manifest(folder / (changed ? "manifest.orig.json" : "manifest.json"))
                      .value_or(Json::object());
  if (!manifest.is_object()) manifest = Json::object();

  // Patterns from every source land here first, so a site named by both a permission and a script
  // is listed once.
  std::vector<std::string> hosts;
  Json perms = Json::array();
  for (const char* key : {"permissions", "optional_permissions", "host_permissions"}) {
    auto it = manifest.find(key);
    if (it == manifest.end() || !it->is_array()) continue;
    for (const Json& element : *it) {
      if (!element.is_string()) continue;
      const auto& text = element.get_ref<const std::string&>();
      if (is_host_pattern(text)) {
        hosts.push_back(text);
      } else if (std::find(perms.begin(), perms.end(), element) == perms.end()) {
        perms.push_back(text);
      }
    }
  }
  if (auto scripts = manifest.find("content_scripts"); scripts != manifest.end() && scripts->is_array()) {
    for (const Json& entry : *scripts) {
      if (!entry.is_object()) continue;
      auto matches = entry.find("matches");
      if (matches == entry.end() || !matches->is_array()) continue;
      for (const Json& m : *matches)
        if (m.is_string()) hosts.push_back(m.get<std::string>());
    }
  }

  bool all_sites = false;
  std::vector<std::string> sites;
  for (const std::string& host : hosts) {
    if (is_all_sites(host)) {
      all_sites = true;
    } else if (auto site = pattern_site(host)) {
      sites.push_back(std::move(*site));
    }
  }
  std::sort(sites.begin(), sites.end());
  sites.erase(std::unique(sites.begin(), sites.end()), sites.end());
  // Cut after sorting and removing doubles: of 45 different sites, the first 30 in text order
  // stay.
  if (sites.size() > kMaxListedSites) sites.resize(kMaxListedSites);

  std::string desc = text_member(manifest, "description").value_or("");
  if (is_message_reference(desc)) {
    std::vector<std::string> languages = message_languages(manifest, interface_language);
    // The last resort; a reference that no language resolves becomes an empty text.
    languages.push_back("fr");
    desc = resolve_message(folder, desc, languages).value_or("");
  }

  std::int64_t mv = 2;
  if (auto it = manifest.find("manifest_version"); it != manifest.end()) {
    if (it->is_number_unsigned()) {
      // Capped before the cast, as a value above INT64_MAX would turn negative. A text such as
      // "3", a fraction or a negative number leaves the default of 2.
      mv = static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), INT64_MAX));
    } else if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
      mv = it->get<std::int64_t>();
    }
  }

  Json out = Json::object();
  out["desc"] = desc;
  out["perms"] = std::move(perms);
  out["allSites"] = all_sites;
  out["sites"] = sites;
  out["size"] = folder_size(folder);
  out["changed"] = changed;
  out["local"] = fs::exists(fs::symlink_status(folder / ".vesk-local", ec));
  out["mv"] = mv;
  // Null means there is no list, which differs from an empty one.
  out["custom"] = custom ? Json(*custom) : Json(nullptr);
  return out;
}

}  // namespace vesk
