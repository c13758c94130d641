/*
 * Rewrites an extension's manifest so that its patterns cover only the chosen sites, and can undo
 * that. apply_site_access starts from the kept original and not from an earlier rewrite, so a site
 * list can grow as well as shrink. restricted_manifest applies restrict_patterns to the permission
 * lists and to the "matches" of each content script.
 */
#include "extensions/site_access.h"

#include <array>
#include <system_error>

#include "extensions/manifest.h"
#include "util/files.h"

namespace vesk {

namespace {

bool site_allowed(std::string_view site, const std::vector<std::string>& allowed) {
  for (const std::string& a : allowed) {
    if (site == a) return true;
    // The character before the suffix must be a dot. With "example.com" allowed,
    // "shop.example.com" has one at index 16 - 11 - 1 = 4 and passes, while "myexample.com" has a
    // "y" at index 1 and does not. The size test comes first so that the index cannot wrap below
    // zero.
    if (site.size() > a.size() && site.ends_with(a) && site[site.size() - a.size() - 1] == '.') return true;
  }
  return false;
}

std::string error_text(const std::error_code& ec) { return ec.message(); }

Result<void> copy_bytes(const fs::path& from, const fs::path& to) {
  auto bytes = read_file(from, kMaxManifestBytes);
  if (!bytes) {
    std::error_code ec;
    // The kind of failure is found by asking afterwards whether the file exists: if it does, a
    // general input/output error is reported.
    if (!fs::exists(from, ec)) return fail(error_text(std::make_error_code(std::errc::no_such_file_or_directory)));
    return fail(error_text(std::make_error_code(std::errc::io_error)));
  }
  return write_file_atomic(to, *bytes);
}

Json restricted_manifest(Json manifest, const std::vector<std::string>& sites) {
  for (const char* key : {"permissions", "optional_permissions", "host_permissions"}) {
    auto it = manifest.find(key);
    if (it == manifest.end()) continue;
    // These lists mix permission names such as "tabs" with host patterns, so other texts are kept.
    // A value that is not an array stays as it is.
    if (auto list = restrict_patterns(*it, sites, true)) *it = std::move(*list);
  }
  auto scripts = manifest.find("content_scripts");
  if (scripts != manifest.end() && scripts->is_array()) {
    // The entries to keep move into a new array, which avoids erasing from the one being walked.
    Json kept = Json::array();
    for (Json& entry : *scripts) {
      if (entry.is_object()) {
        auto matches = entry.find("matches");
        if (matches != entry.end()) {
          // "matches" holds only patterns, so other texts are dropped. An entry whose "matches" is
          // missing or not an array is kept unchanged.
          if (auto list = restrict_patterns(*matches, sites, false)) {
            if (list->empty()) continue;  // runs on no allowed site: the whole entry goes
            *matches = std::move(*list);
          }
        }
      }
      kept.push_back(std::move(entry));
    }
    *scripts = std::move(kept);
  }
  return manifest;
}

}  // namespace

bool is_all_sites(std::string_view pattern) {
  static constexpr std::array<std::string_view, 7> kAll = {
      "<all_urls>", "*://*/*", "*://*/", "http://*/*", "http://*/", "https://*/*", "https://*/"};
  for (auto p : kAll)
    if (pattern == p) return true;
  return false;
}

bool is_host_pattern(std::string_view pattern) {
  return pattern == "<all_urls>" || pattern.find("://") != std::string_view::npos;
}

std::optional<std::string> pattern_site(std::string_view pattern) {
  std::size_t scheme_end = pattern.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  std::string_view host = pattern.substr(scheme_end + 3);
  host = host.substr(0, host.find('/'));
  while (host.starts_with("*.")) host.remove_prefix(2);
  while (host.starts_with('*')) host.remove_prefix(1);
  if (host.empty()) return std::nullopt;
  return std::string(host);
}

std::optional<Json> restrict_patterns(const Json& value, const std::vector<std::string>& allowed,
                                      bool keep_other) {
  if (!value.is_array()) return std::nullopt;
  Json out = Json::array();
  bool saw_all_sites = false;
  for (const Json& element : value) {
    // Elements that are not texts cannot be judged as patterns and are passed on, whatever
    // `keep_other` says.
    if (!element.is_string()) {
      out.push_back(element);
      continue;
    }
    const auto& text = element.get_ref<const std::string&>();
    // Tested before is_host_pattern, which accepts these texts too: they have no site of their own
    // and would be dropped there.
    if (is_all_sites(text)) {
      saw_all_sites = true;
    } else if (is_host_pattern(text)) {
      auto site = pattern_site(text);
      if (site && site_allowed(*site, allowed)) out.push_back(element);
    } else if (keep_other) {
      out.push_back(element);
    }
  }
  if (saw_all_sites) {
    for (const std::string& site : allowed) {
      out.push_back("*://" + site + "/*");
      out.push_back("*://*." + site + "/*");
    }
  }
  return out;
}

// No list and an empty list mean opposite things: the first restores the manifest as installed,
// the second takes every site away.
Result<void> apply_site_access(const fs::path& folder, const std::optional<std::vector<std::string>>& sites) {
  const fs::path manifest = folder / "manifest.json";
  const fs::path original = folder / "manifest.orig.json";
  std::error_code ec;
  const bool have_original = fs::exists(fs::symlink_status(original, ec));

  if (!sites) {
    // Without a kept original there is no rewrite to undo, so this counts as success.
    if (!have_original) return {};
    if (auto copied = copy_bytes(original, manifest); !copied) return copied;
    // Removed only after the copy has succeeded, or a failed write could cost the one remaining
    // full manifest.
    fs::remove(original, ec);
    return {};
  }

  // The copy is made once, so it always holds the manifest as installed.
  if (!have_original) {
    if (auto copied = copy_bytes(manifest, original); !copied) return copied;
  }
  auto parsed = read_manifest(original);
  if (!parsed || !parsed->is_object()) return fail("manifest.json manquant");
  Json rewritten = restricted_manifest(std::move(*parsed), *sites);
  // With the replace handler, invalid UTF-8 in a text becomes a replacement character, where the
  // default handler would throw.
  return write_file_atomic(manifest, rewritten.dump(2, ' ', false, Json::error_handler_t::replace));
}

}  // namespace vesk
