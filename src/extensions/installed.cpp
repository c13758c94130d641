/*
 * Builds the list of installed extensions by scanning a folder and reading what each manifest says
 * about name, version and pages. list_installed filters the folder's entries and hands those that
 * pass to read_info, which fills defaults wherever the manifest is silent. update_candidates then
 * works on such a list, going back to disk just to look for the marker of a local import.
 */
#include "extensions/installed.h"

#include <algorithm>
#include <system_error>

#include "extensions/extension_id.h"
#include "extensions/manifest.h"
#include "util/text.h"

namespace vesk {

namespace {

// Turns "//popup.html" into "popup.html"; a text made of slashes alone becomes empty, the same as
// no page.
std::string without_leading_slashes(std::string page) {
  std::size_t n = page.find_first_not_of('/');
  return n == std::string::npos ? std::string() : page.substr(n);
}

// "a"."b" when both levels exist and the value is a text.
std::optional<std::string> nested_text(const Json& manifest, const char* outer, const char* inner) {
  if (!manifest.is_object()) return std::nullopt;
  auto it = manifest.find(outer);
  if (it == manifest.end()) return std::nullopt;
  return text_member(*it, inner);
}

ExtensionInfo read_info(const fs::path& dir, std::string id, std::string_view first_language) {
  ExtensionInfo info;
  info.id = std::move(id);
  info.dir = dir;
  info.name = "Extension";
  // An unreadable manifest becomes an empty object, so the lookups below find nothing and the
  // defaults stand.
  Json manifest = read_manifest(dir / "manifest.json").value_or(Json::object());
  if (auto name = text_member(manifest, "name")) {
    info.name = *name;
    // When no language resolves the reference, the raw "__MSG_...__" text set above stays as the
    // name.
    if (is_message_reference(*name)) {
      if (auto resolved = resolve_message(dir, *name, message_languages(manifest, first_language)))
        info.name = *resolved;
    }
  }
  info.version = text_member(manifest, "version").value_or("");
  // The first key holding a text wins: "action", then the older "browser_action", then
  // "page_action". An empty text counts as found and stops the search.
  auto popup = nested_text(manifest, "action", "default_popup");
  if (!popup) popup = nested_text(manifest, "browser_action", "default_popup");
  if (!popup) popup = nested_text(manifest, "page_action", "default_popup");
  info.popup = without_leading_slashes(popup.value_or(""));
  auto options = nested_text(manifest, "options_ui", "page");
  if (!options) options = text_member(manifest, "options_page");
  info.options = without_leading_slashes(options.value_or(""));
  return info;
}

}  // namespace

std::vector<ExtensionInfo> list_installed(const fs::path& extensions_dir, std::string_view first_language) {
  std::vector<ExtensionInfo> out;
  std::error_code ec;
  // Errors go to ec instead of being thrown: a folder that cannot be opened gives an empty list,
  // and a failure midway ends the scan with what was found so far.
  for (fs::directory_iterator it(extensions_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Only real folders named by an id: the program never creates anything
    // else there, and an id is what every later command is checked against.
    if (!is_extension_id(name)) continue;
    // Kept apart from ec, so that an entry whose type cannot be read is skipped without ending the
    // loop.
    std::error_code kind_ec;
    // is_directory follows links, so a link to a folder would pass it; the second test is what
    // rejects it.
    if (!it->is_directory(kind_ec) || it->is_symlink(kind_ec)) continue;
    if (!fs::is_regular_file(it->path() / "manifest.json", kind_ec)) continue;
    out.push_back(read_info(it->path(), std::move(name), first_language));
  }
  std::stable_sort(out.begin(), out.end(), [](const ExtensionInfo& a, const ExtensionInfo& b) {
    return ascii_lower(a.name) < ascii_lower(b.name);
  });
  return out;
}

bool is_local_extension(const fs::path& folder) {
  std::error_code ec;
  // symlink_status looks at the marker itself, so a link whose target is gone still counts as
  // present.
  return fs::exists(fs::symlink_status(folder / ".vesk-local", ec));
}

std::vector<std::pair<std::string, std::string>> update_candidates(const std::vector<ExtensionInfo>& installed,
                                                                   std::optional<std::string_view> only_id) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const ExtensionInfo& info : installed) {
    // An only_id that is not in the list, or that names a local import, leaves the result empty.
    if (only_id && info.id != *only_id) continue;
    if (is_local_extension(info.dir)) continue;
    out.emplace_back(info.id, info.version);
  }
  return out;
}

}  // namespace vesk
