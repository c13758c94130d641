/*
 * Answers questions about an extension's pages from its manifest: which files a web page may load,
 * which background page to open, and which translated messages apply. When the manifest names
 * scripts or a worker instead of a background page, background_page_html writes a page that loads
 * them, and background_page_path gives that page's name. Malformed manifest parts are treated as
 * absent.
 */
#include "extensions/extension_pages.h"

#include <cctype>
#include <regex>

#include "extensions/ext_files.h"
#include "extensions/manifest.h"
#include "extensions/match_pattern.h"
#include "util/files.h"

namespace vesk {

namespace {

// Only the pattern loses its leading slashes, so the path is expected without one. regex_match
// needs the whole path to fit, not just a part of it.
bool glob_matches(std::string_view glob, std::string_view path) {
  while (glob.starts_with('/')) glob.remove_prefix(1);
  return std::regex_match(std::string(path), std::regex(glob_regex(glob), std::regex::ECMAScript));
}

// Meant for values inside double quotes, so a single quote and ">" pass unchanged.
std::string html_attr(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else if (c == '<') out += "&lt;";
    else out += c;
  }
  return out;
}

// The pointer leads into the manifest and is valid only while that object lives unchanged.
const Json* background_of(const Json& manifest) {
  if (!manifest.is_object()) return nullptr;
  auto it = manifest.find("background");
  return it != manifest.end() && it->is_object() ? &*it : nullptr;
}

}  // namespace

bool is_web_accessible(const Json& manifest, std::string_view path, std::string_view page_url) {
  if (!manifest.is_object()) return false;
  auto war = manifest.find("web_accessible_resources");
  if (war == manifest.end() || !war->is_array()) return false;
  for (const Json& entry : *war) {
    // A plain string entry opens its files to every page; only the object form looks at page_url.
    if (entry.is_string()) {
      if (glob_matches(entry.get<std::string>(), path)) return true;
      continue;
    }
    if (!entry.is_object()) continue;
    auto res = entry.find("resources");
    if (res == entry.end() || !res->is_array()) continue;
    bool listed = false;
    for (const Json& r : *res) listed = listed || (r.is_string() && glob_matches(r.get<std::string>(), path));
    if (!listed) continue;
    UrlRules rules;
    if (auto m = entry.find("matches"); m != entry.end() && m->is_array())
      for (const Json& p : *m)
        if (p.is_string()) rules.matches.push_back(p.get<std::string>());
    // A refusal here does not end the search, since a later entry may list the same path for this
    // page.
    if (rules_match(rules, page_url)) return true;
  }
  return false;
}

std::optional<std::string> background_page_path(const Json& manifest) {
  const Json* bg = background_of(manifest);
  if (!bg) return std::nullopt;
  if (auto page = text_member(*bg, "page")) {
    std::string p = *page;
    while (p.starts_with('/')) p.erase(0, 1);
    return p;
  }
  // The page is built here only to learn whether there is one; its text is discarded.
  if (background_page_html(manifest)) return std::string(kBackgroundPage);
  return std::nullopt;
}

std::optional<std::string> background_page_html(const Json& manifest) {
  const Json* bg = background_of(manifest);
  if (!bg) return std::nullopt;
  std::string scripts;
  auto add = [&](const std::string& src, bool module) {
    std::string s = src;
    while (s.starts_with('/')) s.erase(0, 1);
    scripts += "<script" + std::string(module ? " type=\"module\"" : "") + " src=\"/" + html_attr(s) + "\"></script>\n";
  };
  if (auto sw = text_member(*bg, "service_worker")) {
    bool module = text_member(*bg, "type") == "module";
    // A worker's importScripts, for the worker script run as a page script.
    if (!module)
      scripts += "<script>self.importScripts = function () { for (var i = 0; i < arguments.length; i++) {"
                 " var x = new XMLHttpRequest(); x.open(\"GET\", new URL(String(arguments[i]), location.href), false);"
                 " x.send(); (0, eval)(x.responseText); } };</script>\n";
    add(*sw, module);
  } else if (auto list = bg->find("scripts"); list != bg->end() && list->is_array()) {
    for (const Json& s : *list)
      if (s.is_string()) add(s.get<std::string>(), false);
  } else {
    return std::nullopt;
  }
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n" + scripts + "</body></html>\n";
}

Json read_messages(const fs::path& folder, const std::vector<std::string>& languages) {
  Json out = Json::object();
  for (const std::string& lang : languages) {
    if (lang.empty() || lang.find('/') != std::string::npos) continue;
    auto file = resolve_extension_file(folder, "_locales/" + lang + "/messages.json");
    if (!file) continue;
    auto text = read_file(*file, kMaxManifestBytes);
    if (!text) continue;
    auto messages = parse_manifest_text(*text);
    if (!messages || !messages->is_object()) continue;
    for (auto it = messages->begin(); it != messages->end(); ++it) {
      std::string key = it.key();
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // The first language that has a key wins and later ones only fill gaps. Keys are compared in
      // lower case, so "AppName" in one file and "appname" in another are one message.
      if (!out.contains(key) && it->is_object()) out[key] = *it;
    }
  }
  return out;
}

}  // namespace vesk
