/*
 * Translates match patterns and globs into anchored regular expressions, tests addresses against
 * them, and splits patterns into the engine's own form. match_pattern_regex is also the validity
 * check: rules_match treats its empty answer as no match, and engine_patterns calls it before
 * cutting the pattern up. engine_patterns has two kinds of negative answer: nothing when the
 * pattern cannot be expressed, and an empty list when it is valid but fits no page.
 */
#include "extensions/match_pattern.h"

#include <cctype>
#include <regex>

namespace vesk {

namespace {

// Characters special to a regular expression get a backslash unless the caller makes them wild.
// With both flags set "a*.j?" becomes "a.*\.j."; with the star alone, "?" stays a literal question
// mark.
std::string escape(std::string_view text, bool star_is_wild, bool question_is_wild) {
  std::string out;
  for (char c : text) {
    if (c == '*' && star_is_wild) out += ".*";
    else if (c == '?' && question_is_wild) out += '.';
    else if (std::string_view("\\^$.|?*+()[]{}/-").find(c) != std::string_view::npos) (out += '\\') += c;
    else out += c;
  }
  return out;
}

// Brackets and colons are let through for IPv6 hosts and ports. The cast is needed because isalnum
// is undefined for negative char values.
bool host_ok(std::string_view host) {
  for (char c : host)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == '[' ||
          c == ']' || c == ':'))
      return false;
  return true;
}

}  // namespace

std::optional<std::string> match_pattern_regex(std::string_view pattern) {
  if (pattern == "<all_urls>") return std::string(R"(^(?:(?:https?|wss?)://[^/]+|file://[^/]*)/.*$)");
  std::size_t sep = pattern.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  std::string_view scheme = pattern.substr(0, sep), rest = pattern.substr(sep + 3);
  std::string scheme_re;
  // A "*" scheme stands for http and https, not for ws or wss.
  if (scheme == "*") scheme_re = "https?";
  else if (scheme == "http" || scheme == "https" || scheme == "file" || scheme == "ws" || scheme == "wss")
    scheme_re = std::string(scheme);
  else
    return std::nullopt;
  std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view host = rest.substr(0, slash), path = rest.substr(slash);
  std::string host_re;
  if (scheme == "file") {
    if (!host.empty()) return std::nullopt;
    host_re = "[^/]*";
  } else if (host == "*") {
    host_re = "[^/]+";
  } else {
    // "*.example.com" becomes "(?:[^/:@]+\.)?example\.com(?::\d+)?". The optional group must end
    // in a dot, which is why myexample.com does not match.
    bool subdomains = host.starts_with("*.");
    if (subdomains) host.remove_prefix(2);
    if (host.empty() || host.find('*') != std::string_view::npos || !host_ok(host)) return std::nullopt;
    // The port is not part of a pattern's host: any port matches.
    host_re = (subdomains ? "(?:[^/:@]+\\.)?" : "") + escape(host, false, false) + "(?::\\d+)?";
  }
  // "?" in a path is literal here, as it begins the query; "*" may run across slashes and into the
  // query.
  return "^" + scheme_re + "://" + host_re + escape(path, true, false) + "$";
}

std::string glob_regex(std::string_view glob) { return "^" + escape(glob, true, true) + "$"; }

bool rules_match(const UrlRules& rules, std::string_view url) {
  // Without a "#", find gives npos and substr keeps the whole address.
  std::string u(url.substr(0, url.find('#')));
  auto any = [&](const std::vector<std::string>& list, bool glob) {
    for (const std::string& p : list) {
      std::optional<std::string> re = glob ? glob_regex(p) : match_pattern_regex(p);
      if (re && std::regex_search(u, std::regex(*re, std::regex::ECMAScript))) return true;
    }
    return false;
  };
  // An empty `matches` list matches no address, whereas an empty `include_globs` below sets no
  // condition.
  if (!any(rules.matches, false) || any(rules.exclude_matches, false)) return false;
  if (!rules.include_globs.empty() && !any(rules.include_globs, true)) return false;
  return !any(rules.exclude_globs, true);
}

std::string EnginePattern::text() const { return scheme + "://" + host + path; }

std::optional<std::vector<EnginePattern>> engine_patterns(std::string_view pattern) {
  if (pattern == "<all_urls>")
    return std::vector<EnginePattern>{{"http", "*", "/*"}, {"https", "*", "/*"}, {"file", "", "/*"}};
  // Past this check the pattern is known to contain "://" and a later slash, so the searches below
  // need no test of their own.
  if (!match_pattern_regex(pattern)) return std::nullopt;
  std::size_t sep = pattern.find("://");
  std::string_view scheme = pattern.substr(0, sep), rest = pattern.substr(sep + 3);
  std::size_t slash = rest.find('/');
  std::string host(rest.substr(0, slash)), path(rest.substr(slash));
  if (host.find_first_of(":[]") != std::string::npos) return std::nullopt;
  if (!path.ends_with('*') || path.find('*') != path.size() - 1 || path.find('?') != std::string::npos)
    return std::nullopt;
  std::vector<EnginePattern> out;
  if (scheme == "*") {
    out.push_back({"http", host, path});
    out.push_back({"https", host, path});
  } else if (scheme == "http" || scheme == "https" || scheme == "file") {
    out.push_back({std::string(scheme), host, path});
  }
  // ws and wss are never a page's address: such a pattern runs nowhere.
  return out;
}

}  // namespace vesk
