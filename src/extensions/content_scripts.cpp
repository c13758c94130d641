/*
 * Reads content script entries from a manifest and wraps their files in JavaScript that decides
 * inside the page whether to run. read_content_scripts keeps the patterns as written;
 * content_script_guard turns them into regular expressions, and content_script_source puts that
 * guard before the text of one file. No state is kept between calls, and the file is read anew for
 * each source.
 */
#include "extensions/content_scripts.h"

#include "extensions/ext_files.h"
#include "util/files.h"

namespace vesk {

namespace {

constexpr std::size_t kMaxScriptBytes = std::size_t(8) << 20;

// A missing key, a value that is not an array and an array without strings all give an empty list.
std::vector<std::string> texts(const Json& entry, const char* key) {
  std::vector<std::string> out;
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_array()) return out;
  for (const Json& v : *it)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

Json regex_list(const std::vector<std::string>& patterns, bool glob) {
  Json out = Json::array();
  for (const std::string& p : patterns) {
    std::optional<std::string> re = glob ? glob_regex(p) : match_pattern_regex(p);
    // A pattern that has no regular expression is left out, so the page never receives null in a
    // list.
    if (re) out.push_back(*re);
  }
  return out;
}

}  // namespace

std::vector<ContentScript> read_content_scripts(const Json& manifest) {
  std::vector<ContentScript> out;
  if (!manifest.is_object()) return out;
  auto list = manifest.find("content_scripts");
  if (list == manifest.end() || !list->is_array()) return out;
  for (const Json& entry : *list) {
    // Skipped entries do not count toward the limit, since it is compared with what was kept.
    if (out.size() >= kMaxContentScripts) break;
    if (!entry.is_object()) continue;
    ContentScript cs;
    cs.rules.matches = texts(entry, "matches");
    bool any_valid = false;
    // One valid pattern is enough to keep the entry. The list is stored whole, and regex_list
    // drops the invalid ones later.
    for (const std::string& m : cs.rules.matches) any_valid = any_valid || match_pattern_regex(m).has_value();
    if (!any_valid) continue;
    cs.rules.exclude_matches = texts(entry, "exclude_matches");
    cs.rules.include_globs = texts(entry, "include_globs");
    cs.rules.exclude_globs = texts(entry, "exclude_globs");
    cs.js = texts(entry, "js");
    cs.css = texts(entry, "css");
    // Any other value, or none, leaves the default DocumentIdle.
    if (auto r = entry.find("run_at"); r != entry.end() && r->is_string()) {
      if (*r == "document_start") cs.run_at = RunAt::DocumentStart;
      else if (*r == "document_end") cs.run_at = RunAt::DocumentEnd;
    }
    if (auto a = entry.find("all_frames"); a != entry.end() && a->is_boolean()) cs.all_frames = a->get<bool>();
    out.push_back(std::move(cs));
  }
  return out;
}

std::string content_script_guard(const ContentScript& script, const std::optional<std::vector<std::string>>& sites) {
  // Without `sites`, "s" becomes null and the host test is skipped; an empty list is still a list,
  // and then no host passes.
  Json rules = {{"m", regex_list(script.rules.matches, false)},
                {"x", regex_list(script.rules.exclude_matches, false)},
                {"i", regex_list(script.rules.include_globs, true)},
                {"e", regex_list(script.rules.exclude_globs, true)},
                {"s", sites ? Json(*sites) : Json()}};
  // The address is tested without its fragment. Exclusions win over matches, and include globs
  // restrict only when there are some. The dot in the suffix test makes "example.org" admit
  // "a.example.org" but not "myexample.org". Only the page's host is lower-cased, so `sites` must
  // already be in lower case.
  return "(function (r) {\n"
         "  var u = String(location.href).split(\"#\")[0], h = String(location.hostname).toLowerCase();\n"
         "  var any = function (l) { return l.some(function (p) { return new RegExp(p).test(u); }); };\n"
         "  if (!any(r.m) || any(r.x) || (r.i.length && !any(r.i)) || any(r.e)) return false;\n"
         "  if (r.s && !r.s.some(function (s) { return h === s || h.endsWith(\".\" + s); })) return false;\n"
         "  return true;\n"
         "})(" + rules.dump() + ")";
}

std::optional<std::string> content_script_source(const ContentScript& script, const fs::path& folder,
                                                 const std::string& file, bool is_css,
                                                 const std::optional<std::vector<std::string>>& sites) {
  auto path = resolve_extension_file(folder, file);
  if (!path) return std::nullopt;
  auto text = read_file(*path, kMaxScriptBytes);
  if (!text) return std::nullopt;
  // A script that must not run here stops before its first line; the
  // scripts of a world share their globals, so the file stays top-level.
  std::string guard = "if (!" + content_script_guard(script, sites) + ") throw 0;\n";
  // The final newline closes a line comment that may end the file.
  if (!is_css) return guard + *text + "\n";
  // The style travels as a JSON string literal, so its quotes and line breaks cannot end the
  // script early, and invalid UTF-8 is replaced where dump would otherwise throw. If the document
  // has no element yet, an observer waits for the first one, adds the style and disconnects.
  return guard + "(function (css) {\n"
                 "  var st = document.createElement(\"style\");\n"
                 "  st.textContent = css;\n"
                 "  var put = function () {\n"
                 "    var p = document.head || document.documentElement;\n"
                 "    if (p) p.appendChild(st);\n"
                 "    return !!p;\n"
                 "  };\n"
                 "  if (!put()) new MutationObserver(function (_, o) { if (put()) o.disconnect(); })\n"
                 "    .observe(document, { childList: true, subtree: true });\n"
                 "})(" + Json(*text).dump(-1, ' ', false, Json::error_handler_t::replace) + ");\n";
}

}  // namespace vesk
