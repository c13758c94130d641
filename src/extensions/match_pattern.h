#pragma once
// Which pages an extension's content scripts run in: match patterns
// ("https://*.example.com/*", "<all_urls>") and globs ("*://*/*shop*"),
// turned into regular expressions (ECMAScript syntax) that the script's
// guard tests against the page's address without its fragment.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// The expression for a match pattern, anchored at both ends; nothing for a
// pattern that is not valid (a scheme other than http, https, file, ws,
// wss or *, a "*" inside a host, no path). <all_urls> covers http, https,
// file, ws and wss. A pattern's host never matches another host that only
// ends the same way: "*.example.com" matches example.com and its
// sub-domains, not myexample.com.
std::optional<std::string> match_pattern_regex(std::string_view pattern);

// A glob: "*" any run of characters, "?" one character, anchored.
std::string glob_regex(std::string_view glob);

// Whether `url` (without fragment) is one a content script with these rules
// runs on: one of `matches`, none of `exclude_matches`, one of
// `include_globs` when there are any, none of `exclude_globs`. Invalid
// patterns match nothing.
struct UrlRules {
  std::vector<std::string> matches, exclude_matches, include_globs, exclude_globs;
};
bool rules_match(const UrlRules& rules, std::string_view url);

// A match pattern in the form the engine's user scripts and style sheets
// take for their allow and block lists: one scheme (http, https or file), a
// host that is exact, "*" or "*." and a domain (that domain and every
// sub-domain), and a path prefix ending in "*".
struct EnginePattern {
  std::string scheme, host, path;
  std::string text() const;  // "https://*.example.com/*"
};

// The engine's patterns that together match what `pattern` matches on
// pages (http, https, file): "*" and <all_urls> give one per scheme. Nothing
// when the engine's form cannot say the same: an invalid pattern, a port or
// an IPv6 host, a path with "?" or a "*" other than at its end (the engine
// tests the path without the query, a match pattern path and query).
std::optional<std::vector<EnginePattern>> engine_patterns(std::string_view pattern);

}  // namespace vesk
