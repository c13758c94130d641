/*
 * Reads content script entries from a manifest and decides how each is kept to its pages.
 * plan_content_script tries to express the rules, narrowed to the allowed sites, as lists for the
 * engine, and asks for a guard where lists fall short. The guard is JavaScript from guard_of that
 * tests the page's address at run time and stands in front of the file's text. In both ways,
 * absent `sites` means no site limit and an empty list means no site at all.
 */
#include "extensions/content_scripts.h"

#include "extensions/ext_files.h"
#include "util/files.h"

namespace vesk {

namespace {

constexpr std::size_t kMaxScriptBytes = std::size_t(8) << 20;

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
    if (re) out.push_back(*re);
  }
  return out;
}

// The hosts of a pattern's host ("*", "*.d" or exact) that belong to the
// site (the site itself or under it), as a pattern's host.
std::optional<std::string> host_within_site(const std::string& host, const std::string& site) {
  // The added dot keeps "notexample.com" from counting as under "example.com".
  auto under = [](const std::string& h, const std::string& d) { return h == d || h.ends_with("." + d); };
  if (host == "*") return "*." + site;
  if (host.starts_with("*.")) {
    // The overlap can go either way: for the site "example.com", "*.shop.example.com" stays as it
    // is; for the site "shop.example.com", "*.example.com" narrows to "*.shop.example.com".
    std::string domain = host.substr(2);
    if (under(domain, site)) return host;
    if (under(site, domain)) return "*." + site;
    return std::nullopt;
  }
  if (under(host, site)) return host;
  return std::nullopt;
}

}  // namespace

std::vector<ContentScript> read_content_scripts(const Json& manifest) {
  std::vector<ContentScript> out;
  if (!manifest.is_object()) return out;
  auto list = manifest.find("content_scripts");
  if (list == manifest.end() || !list->is_array()) return out;
  for (const Json& entry : *list) {
    if (out.size() >= kMaxContentScripts) break;
    if (!entry.is_object()) continue;
    ContentScript cs;
    cs.rules.matches = texts(entry, "matches");
    // One valid pattern is enough to keep the entry; invalid ones stay in the list and are passed
    // over when it is used.
    bool any_valid = false;
    for (const std::string& m : cs.rules.matches) any_valid = any_valid || match_pattern_regex(m).has_value();
    if (!any_valid) continue;
    cs.rules.exclude_matches = texts(entry, "exclude_matches");
    cs.rules.include_globs = texts(entry, "include_globs");
    cs.rules.exclude_globs = texts(entry, "exclude_globs");
    cs.js = texts(entry, "js");
    cs.css = texts(entry, "css");
    if (auto r = entry.find("run_at"); r != entry.end() && r->is_string()) {
      if (*r == "document_start") cs.run_at = RunAt::DocumentStart;
      else if (*r == "document_end") cs.run_at = RunAt::DocumentEnd;
    }
    if (auto a = entry.find("all_frames"); a != entry.end() && a->is_boolean()) cs.all_frames = a->get<bool>();
    if (auto b = entry.find("match_about_blank"); b != entry.end() && b->is_boolean())
      cs.match_about_blank = b->get<bool>();
    out.push_back(std::move(cs));
  }
  return out;
}

namespace {

// The address and host the guard judges: the frame's own, or for an
// about:blank or srcdoc frame those of the first parent that is not one.
constexpr const char* kOwnAddress =
    "  var u = String(location.href).split(\"#\")[0], h = String(location.hostname).toLowerCase();\n";
// The walk stops at the first parent with an address of its own, or at the top window, which is
// its own parent. Reading the location of a parent from another origin throws, and the catch turns
// that into false. `var` keeps u and h visible after the try block.
constexpr const char* kParentAddress =
    "  var blank = function (w) { return /^about:(blank|srcdoc)$/.test(String(w.location.href).split(\"#\")[0]); };\n"
    "  var w = window;\n"
    "  try {\n"
    "    if (!blank(w)) return false;\n"
    "    while (blank(w) && w.parent !== w) w = w.parent;\n"
    "    if (blank(w)) return false;\n"
    "    var u = String(w.location.href).split(\"#\")[0], h = String(w.location.hostname).toLowerCase();\n"
    "  } catch (e) { return false; }\n";

// Builds a JavaScript call, with the rules passed in as JSON, that yields true or false and so
// fits inside an `if`. `address` must declare u, the address without its fragment, and h, the
// lower-case host, which the tests after it read. A null `s` skips the site test, whereas an empty
// array is truthy in JavaScript and refuses every host.
std::string guard_of(const ContentScript& script, const std::optional<std::vector<std::string>>& sites,
                     const char* address) {
  Json rules = {{"m", regex_list(script.rules.matches, false)},
                {"x", regex_list(script.rules.exclude_matches, false)},
                {"i", regex_list(script.rules.include_globs, true)},
                {"e", regex_list(script.rules.exclude_globs, true)},
                {"s", sites ? Json(*sites) : Json()}};
  return std::string("(function (r) {\n") + address +
         "  var any = function (l) { return l.some(function (p) { return new RegExp(p).test(u); }); };\n"
         "  if (!any(r.m) || any(r.x) || (r.i.length && !any(r.i)) || any(r.e)) return false;\n"
         "  if (r.s && !r.s.some(function (s) { return h === s || h.endsWith(\".\" + s); })) return false;\n"
         "  return true;\n"
         "})(" + rules.dump() + ")";
}

}  // namespace

std::string content_script_guard(const ContentScript& script, const std::optional<std::vector<std::string>>& sites) {
  return guard_of(script, sites, kOwnAddress);
}

std::string about_blank_script(const ContentScript& script, const std::optional<std::vector<std::string>>& sites,
                               const std::string& js) {
  return "if (!" + guard_of(script, sites, kParentAddress) + ") throw 0;\n" + js + "\n";
}

std::optional<std::string> content_file(const fs::path& folder, const std::string& file) {
  auto path = resolve_extension_file(folder, file);
  if (!path) return std::nullopt;
  return read_file(*path, kMaxScriptBytes);
}

std::string guarded_script(const ContentScript& script, const std::optional<std::vector<std::string>>& sites,
                           const std::string& js) {
  // A script that must not run here stops before its first line; the
  // scripts of a world share their globals, so the file stays top-level.
  return "if (!" + content_script_guard(script, sites) + ") throw 0;\n" + js + "\n";
}

// At document start there may be no head or root element yet; the observer then tries again as the
// document changes and stops once the style is in. The CSS goes in as a quoted literal, so its own
// quotes and line breaks do not end the string early.
std::string guarded_style(const ContentScript& script, const std::optional<std::vector<std::string>>& sites,
                          const std::string& css) {
  return "if (!" + content_script_guard(script, sites) + ") throw 0;\n"
         "(function (css) {\n"
         "  var st = document.createElement(\"style\");\n"
         "  st.textContent = css;\n"
         "  var put = function () {\n"
         "    var p = document.head || document.documentElement;\n"
         "    if (p) p.appendChild(st);\n"
         "    return !!p;\n"
         "  };\n"
         "  if (!put()) new MutationObserver(function (_, o) { if (put()) o.disconnect(); })\n"
         "    .observe(document, { childList: true, subtree: true });\n"
         "})(" + json_for_script(Json(css)) + ");\n";
}

ContentPlan plan_content_script(const ContentScript& script, const std::optional<std::vector<std::string>>& sites) {
  ContentPlan plan;
  // Globs have no place in the lists, so the guard is needed, but the lists are still built and
  // narrow the pages first.
  plan.guard = !script.rules.include_globs.empty() || !script.rules.exclude_globs.empty();
  std::vector<EnginePattern> allow;
  for (const std::string& m : script.rules.matches) {
    if (!match_pattern_regex(m)) continue;  // an invalid pattern matches nothing
    auto list = engine_patterns(m);
    if (!list) {
      plan.guard = true;
      return plan;
    }
    allow.insert(allow.end(), list->begin(), list->end());
  }
  for (const std::string& x : script.rules.exclude_matches) {
    auto list = engine_patterns(x);
    if (!list) {
      // An invalid exclusion excludes nothing and is skipped. A valid one that the lists cannot
      // hold must not be lost, so the guard takes over and the partial block list is cleared.
      if (!match_pattern_regex(x)) continue;
      plan.guard = true;
      plan.block.clear();
      return plan;
    }
    for (const EnginePattern& p : *list) plan.block.push_back(p.text());
  }
  if (sites) {
    std::vector<EnginePattern> within;
    for (const EnginePattern& p : allow) {
      if (p.scheme == "file") continue;  // a file has no site
      for (const std::string& site : *sites)
        if (auto host = host_within_site(p.host, site)) within.push_back({p.scheme, *host, p.path});
    }
    allow = std::move(within);
  }
  for (const EnginePattern& p : allow) plan.allow.push_back(p.text());
  // An empty allow list means "nowhere" only at this point; the early returns above leave it empty
  // too, but with `guard` set.
  plan.nowhere = plan.allow.empty();
  return plan;
}

}  // namespace vesk
