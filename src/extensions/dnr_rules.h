#pragma once
// declarativeNetRequest: an extension's blocking rules (the rule sets of its
// manifest, the dynamic rules it keeps, its session rules), checked as the
// API checks them, and translated into the engine's content-blocker rule
// list. What the engine's lists cannot say is left out, each rule with its
// reason, never guessed at.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace vesk {

namespace fs = std::filesystem;

// The limits extensions are written against (the API's MAX_NUMBER_OF_*).
inline constexpr std::size_t kDnrStaticRules = 30000;   // over all enabled rule sets
inline constexpr std::size_t kDnrDynamicRules = 5000;
inline constexpr std::size_t kDnrSessionRules = 5000;
inline constexpr std::size_t kDnrRegexRules = 1000;     // in each rule set, and in dynamic and session rules
inline constexpr std::size_t kDnrStaticRulesets = 100;
inline constexpr std::size_t kDnrEnabledRulesets = 50;
// A rule-set file larger than this is not read.
inline constexpr std::size_t kDnrRulesetFileBytes = std::size_t(64) << 20;

// A rule set of the manifest ("declarative_net_request.rule_resources").
struct DnrRuleset {
  std::string id;
  bool enabled = false;  // enabled at install
  std::string path;      // inside the extension's folder
};

// The manifest's rule sets in order; a malformed entry (no id or path, an id
// taken twice, an id starting with "_") is left out with its reason.
std::vector<DnrRuleset> manifest_rulesets(const Json& manifest, std::vector<std::string>* problems = nullptr);

// The resource types a rule may name, in the API's order.
const std::vector<std::string>& dnr_resource_types();

// Whether the manifest holds the permission the API and the rules need.
bool has_dnr_permission(const Json& manifest);

// Why a rule is not a valid rule (the API's message), or nothing when it is.
std::optional<std::string> check_rule(const Json& rule);

// One list of rules and where it comes from: a rule set's id, "_dynamic"
// or "_session".
struct DnrSource {
  std::string name;
  Json rules = Json::array();
};

// A rule set's rules read from the extension's folder (through
// resolve_extension_file): at most `room` of them are kept (the rest are
// counted in `problems`), invalid ones are left out with their reason.
DnrSource read_ruleset(const fs::path& folder, const DnrRuleset& set, std::size_t room,
                       std::vector<std::string>& problems);

// The engine's content-blocker list for the sources together, the sources
// in order of precedence (static rule sets, then dynamic, then session).
// `regex_refused`: leave out every rule that came from a regexFilter (the
// engine refused one of them). `sites`: the sites (site keys) the person
// keeps the extension to; its rules then act only in their pages (and
// their sub-domains'), none at all with an empty list.
struct DnrTranslation {
  std::string json;                   // the rule list, "[]" when none
  std::size_t rules = 0;              // extension rules taken
  std::size_t entries = 0;            // engine rules written
  std::size_t regex_rules = 0;        // of them, from a regexFilter
  std::vector<std::string> skipped;   // one line per rule left out: "<source> #<id>: <reason>"
};
DnrTranslation translate_rules(const std::vector<DnrSource>& sources, bool regex_refused = false,
                               const std::optional<std::vector<std::string>>& sites = std::nullopt);

// updateDynamicRules / updateSessionRules: `current` with the rules of
// `removeRuleIds` gone and those of `addRules` added. The whole update is
// refused (with the API's message) when a rule is invalid, an id is taken
// twice, or the result passes `cap` rules or the regex limit.
Result<Json> apply_rule_update(const Json& current, const Json& options, std::size_t cap);

// updateEnabledRulesets: the ids enabled after the change, or why not (an
// unknown id, more than kDnrEnabledRulesets).
Result<std::vector<std::string>> apply_ruleset_update(const std::vector<std::string>& enabled,
                                                      const std::vector<DnrRuleset>& sets, const Json& options);

// A rule file's JSON (a rule set, the kept dynamic rules): nothing when it
// is not JSON or nests deeper than kMaxJsonDepth.
std::optional<Json> parse_rules(std::string_view text);

// A stable short hash of the rule list (names the compiled list).
std::string rules_hash(std::string_view json);

}  // namespace vesk
