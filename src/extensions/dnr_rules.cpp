/*
 * Checks an extension's declarativeNetRequest rules and works out which of them count. The
 * manifest gives a list of rule sets, each set's file is read and parsed, and its rules go one by
 * one through check_rule, which updates use too. Reading the package is lenient: a bad set or rule
 * is noted as a problem and skipped. Updates are strict: the first fault refuses the whole
 * request, and since they build a new list, the current one stays as it was. Storing a result is
 * the caller's job.
 */
#include "extensions/dnr_rules.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "extensions/ext_files.h"
#include "extensions/tab_rules.h"
#include "util/files.h"

namespace vesk {

namespace {

// Printable ASCII only, 0x20 to 0x7e: control characters fail, but a space passes, which is why
// is_web_address looks for spaces itself. The cast matters because a plain char may be negative.
bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7f;
  });
}

// A number too large for 64 signed bits turns negative in the conversion and so fails:
// 18446744073709551615 reads as -1.
bool positive_int(const Json& v) { return v.is_number_integer() && v.get<std::int64_t>() >= 1; }

const std::set<std::string, std::less<>>& resource_types() {
  // Both iterators come from the one static vector that dnr_resource_types returns by reference;
  // were it to return a copy, they would belong to two different vectors.
  static const std::set<std::string, std::less<>> all(dnr_resource_types().begin(), dnr_resource_types().end());
  return all;
}

const std::set<std::string, std::less<>>& action_types() {
  static const std::set<std::string, std::less<>> all = {"block", "allow", "allowAllRequests", "upgradeScheme",
                                                         "redirect", "modifyHeaders"};
  return all;
}

// The condition's domain lists, under both names Chrome has used.
const char* const kDomainLists[] = {"initiatorDomains", "excludedInitiatorDomains", "requestDomains",
                                    "excludedRequestDomains", "domains", "excludedDomains"};

// Gives the first fault as a text, or nothing when the list is absent or good. The key's own name
// decides whether an empty list is allowed: "excludedDomains": [] excludes nothing and passes,
// while "domains": [] is refused.
std::optional<std::string> check_domains(const Json& cond, const char* key) {
  if (!cond.contains(key)) return std::nullopt;
  const Json& list = cond[key];
  if (!list.is_array()) return std::string(key) + " must be a list.";
  bool excluded = std::string_view(key).starts_with("excluded");
  if (list.empty() && !excluded) return std::string(key) + " must not be empty.";
  for (const Json& d : list) {
    if (!d.is_string() || d.get<std::string>().empty()) return std::string(key) + " must hold domain names.";
    const std::string& s = d.get_ref<const std::string&>();
    // Upper case is refused rather than lowered, so "Example.com" is an error the extension has to
    // mend.
    if (!is_ascii(s) || std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
      return std::string(key) + " must be lower-case ASCII (punycode for international names).";
  }
  return std::nullopt;
}

std::optional<std::string> check_types(const Json& cond, const char* key) {
  if (!cond.contains(key)) return std::nullopt;
  const Json& list = cond[key];
  if (!list.is_array()) return std::string(key) + " must be a list.";
  // An empty excludedResourceTypes passes, as it leaves nothing out.
  if (list.empty() && std::string_view(key) == "resourceTypes") return "resourceTypes must not be empty.";
  for (const Json& t : list)
    if (!t.is_string() || !resource_types().contains(t.get<std::string>()))
      return std::string(key) + ": unknown resource type.";
  return std::nullopt;
}

bool is_web_address(std::string_view u) {
  return (u.starts_with("http://") || u.starts_with("https://")) && is_ascii(u) && u.find(' ') == u.npos;
}

// Takes the condition as well as the action, because a regexSubstitution makes sense only beside a
// regexFilter. Expects both to be objects, which check_rule has made sure of before it calls.
std::optional<std::string> check_redirect(const Json& action, const Json& cond) {
  if (!action.contains("redirect") || !action["redirect"].is_object()) return "A redirect rule needs a redirect.";
  const Json& r = action["redirect"];
  int forms = 0;
  // Counts the forms present, whatever their value: url with transform gives 2 and an empty
  // redirect gives 0, both refused. The checks below then concern a single form.
  for (const char* k : {"url", "extensionPath", "transform", "regexSubstitution"}) forms += r.contains(k) ? 1 : 0;
  if (forms != 1) return "A redirect needs exactly one of url, extensionPath, transform, regexSubstitution.";
  if (r.contains("url") && (!r["url"].is_string() || !is_web_address(r["url"].get<std::string>())))
    return "redirect.url must be an http or https address.";
  if (r.contains("extensionPath")) {
    const Json& p = r["extensionPath"];
    if (!p.is_string() || !p.get<std::string>().starts_with('/') || !is_ascii(p.get<std::string>()))
      return "redirect.extensionPath must start with '/'.";
  }
  if (r.contains("transform") && !r["transform"].is_object()) return "redirect.transform must be an object.";
  if (r.contains("regexSubstitution")) {
    if (!r["regexSubstitution"].is_string()) return "redirect.regexSubstitution must be a text.";
    if (!cond.contains("regexFilter")) return "redirect.regexSubstitution needs a regexFilter.";
  }
  return std::nullopt;
}

// How deeply the text's lists and objects nest (strings skipped).
int nesting(std::string_view text) {
  int depth = 0, most = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // Skips the escaped character, so the \" inside a string does not end it and brackets after
      // it are still not counted.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      most = std::max(most, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return most;
}

}  // namespace

// The general reader's check of repeated keys costs seconds on a list of
// 300 000 rules, and a repeated key in a rule is no danger (the last one
// counts, as in Chrome); only the nesting is bounded.
std::optional<Json> parse_rules(std::string_view text) {
  // Must come before the parse, so that a text nested too deeply is turned away before any value
  // is built from it.
  if (nesting(text) > kMaxJsonDepth) return std::nullopt;
  // With exceptions off, bad JSON comes back as a discarded value, which the next line turns into
  // nullopt.
  Json out = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (out.is_discarded()) return std::nullopt;
  return out;
}

const std::vector<std::string>& dnr_resource_types() {
  static const std::vector<std::string> all = {"main_frame", "sub_frame", "stylesheet", "script", "image", "font",
                                               "object", "xmlhttprequest", "ping", "csp_report", "media",
                                               "websocket", "webtransport", "webbundle", "other"};
  return all;
}

bool has_dnr_permission(const Json& manifest) {
  return has_permission(manifest, "declarativeNetRequest") ||
         has_permission(manifest, "declarativeNetRequestWithHostAccess");
}

// `problems` may be null, and then faults are dropped silently. A manifest without the
// declarative_net_request member is no fault and gives an empty list with no note.
std::vector<DnrRuleset> manifest_rulesets(const Json& manifest, std::vector<std::string>* problems) {
  std::vector<DnrRuleset> out;
  auto note = [&](std::string p) { if (problems) problems->push_back(std::move(p)); };
  if (!manifest.is_object() || !manifest.contains("declarative_net_request")) return out;
  const Json& dnr = manifest["declarative_net_request"];
  if (!dnr.is_object() || !dnr.contains("rule_resources") || !dnr["rule_resources"].is_array()) {
    note("declarative_net_request.rule_resources is not a list");
    return out;
  }
  std::set<std::string> seen;
  for (const Json& r : dnr["rule_resources"]) {
    // Counts accepted sets only, so refused entries use up no room. Checked before the entry is
    // looked at, and noted once, as the loop ends here.
    if (out.size() == kDnrStaticRulesets) {
      note("more than " + std::to_string(kDnrStaticRulesets) + " rule sets: the rest are ignored");
      break;
    }
    if (!r.is_object() || !r.contains("id") || !r["id"].is_string() || !r.contains("path") || !r["path"].is_string()) {
      note("a rule set without id or path is ignored");
      continue;
    }
    DnrRuleset s{r["id"].get<std::string>(), r.value("enabled", false) == true, r["path"].get<std::string>()};
    // The order matters: insert runs only for an id that passed the first two tests, and its
    // result tells whether the id is new. With two sets of the same id the first is kept.
    if (s.id.empty() || s.id.starts_with('_') || !seen.insert(s.id).second) {
      note("rule set \"" + s.id + "\": its id is empty, taken twice or starts with '_'");
      continue;
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Returns the text of the first fault, or nothing when the rule is good. Callers rely on that:
// after it passes they read `id` as an integer and `condition` as an object without testing again.
// It judges one rule alone; repeated ids and totals are the callers' work.
std::optional<std::string> check_rule(const Json& rule) {
  if (!rule.is_object()) return "A rule must be an object.";
  if (!rule.contains("id") || !positive_int(rule["id"])) return "Rule id must be a positive integer.";
  // An absent priority is accepted; zero is not.
  if (rule.contains("priority") && !positive_int(rule["priority"])) return "Rule priority must be a positive integer.";
  if (!rule.contains("action") || !rule["action"].is_object()) return "A rule needs an action.";
  const Json& action = rule["action"];
  if (!action.contains("type") || !action["type"].is_string() || !action_types().contains(action["type"].get<std::string>()))
    return "Unknown action type.";
  if (!rule.contains("condition") || !rule["condition"].is_object()) return "A rule needs a condition.";
  const Json& cond = rule["condition"];
  if (cond.contains("urlFilter") && cond.contains("regexFilter")) return "A rule takes urlFilter or regexFilter, not both.";
  if (cond.contains("urlFilter")) {
    const Json& f = cond["urlFilter"];
    if (!f.is_string() || f.get<std::string>().empty()) return "urlFilter must be a non-empty text.";
    if (!is_ascii(f.get<std::string>())) return "urlFilter must be ASCII.";
    if (f.get<std::string>().starts_with("||*")) return "urlFilter must not start with '||*'.";
  }
  if (cond.contains("regexFilter")) {
    const Json& f = cond["regexFilter"];
    // Only the text's form is checked; the expression itself is not compiled, so a malformed
    // pattern passes here.
    if (!f.is_string() || f.get<std::string>().empty()) return "regexFilter must be a non-empty text.";
    if (!is_ascii(f.get<std::string>())) return "regexFilter must be ASCII.";
  }
  if (cond.contains("isUrlFilterCaseSensitive") && !cond["isUrlFilterCaseSensitive"].is_boolean())
    return "isUrlFilterCaseSensitive must be true or false.";
  for (const char* k : kDomainLists)
    if (auto e = check_domains(cond, k)) return e;
  if (auto e = check_types(cond, "resourceTypes")) return e;
  if (auto e = check_types(cond, "excludedResourceTypes")) return e;
  if (cond.contains("resourceTypes") && cond.contains("excludedResourceTypes"))
    return "A rule takes resourceTypes or excludedResourceTypes, not both.";
  // A value that is not a text compares unequal to both names, so it is refused without a test of
  // its type.
  if (cond.contains("domainType") && cond["domainType"] != "firstParty" && cond["domainType"] != "thirdParty")
    return "domainType must be firstParty or thirdParty.";
  const std::string& type = action["type"].get_ref<const std::string&>();
  if (type == "allowAllRequests") {
    if (!cond.contains("resourceTypes")) return "allowAllRequests needs resourceTypes main_frame or sub_frame.";
    // check_types has already shown this to be a list that is not empty, so at least one type is
    // tested.
    for (const Json& t : cond["resourceTypes"])
      if (t != "main_frame" && t != "sub_frame") return "allowAllRequests applies only to main_frame and sub_frame.";
  }
  if (type == "redirect")
    if (auto e = check_redirect(action, cond)) return e;
  return std::nullopt;
}

// `room` is how many rules this set may still add. Faults go to `problems`, each beginning with
// the set's id, and the rules that pass are returned in file order; a file that cannot be read or
// parsed gives the set with no rules.
DnrSource read_ruleset(const fs::path& folder, const DnrRuleset& set, std::size_t room,
                       std::vector<std::string>& problems) {
  DnrSource out{set.id, Json::array()};
  auto file = resolve_extension_file(folder, set.path);
  auto bytes = file ? read_file(*file, kDnrRulesetFileBytes) : std::nullopt;
  if (!bytes) {
    problems.push_back(set.id + ": " + set.path + " cannot be read (missing, outside the folder or over " +
                       std::to_string(kDnrRulesetFileBytes >> 20) + " MiB)");
    return out;
  }
  auto rules = parse_rules(*bytes);
  if (!rules || !rules->is_array()) {
    problems.push_back(set.id + ": " + set.path + " is not a JSON list of rules");
    return out;
  }
  std::set<std::int64_t> ids;
  std::size_t regex = 0, over = 0;
  for (Json& r : *rules) {
    // Once the room is used up, the remaining rules are only counted, not checked, so `over` may
    // include faulty ones. Refused rules take no room: with room for 2 and rules good, bad, good,
    // good, the first and third are kept and the last is counted.
    if (out.rules.size() >= room) {
      ++over;
      continue;
    }
    // Built before the check, so it must cope with a rule that is no object or has no id; "?"
    // stands in then.
    std::string where = set.id + " #" + (r.is_object() && r.contains("id") ? r["id"].dump() : "?");
    if (auto e = check_rule(r)) {
      problems.push_back(where + ": " + *e);
      continue;
    }
    // The first rule with an id wins. The id is taken even if the regexFilter limit then refuses
    // that rule.
    if (!ids.insert(r["id"].get<std::int64_t>()).second) {
      problems.push_back(where + ": the id is taken twice");
      continue;
    }
    // The counter rises only for regexFilter rules, so once the limit is passed, rules without one
    // are still accepted.
    if (r["condition"].contains("regexFilter") && ++regex > kDnrRegexRules) {
      problems.push_back(where + ": more than " + std::to_string(kDnrRegexRules) + " regexFilter rules");
      continue;
    }
    // Moved last, since the lines above still read the rule's id and condition.
    out.rules.push_back(std::move(r));
  }
  if (over)
    problems.push_back(set.id + ": " + std::to_string(over) + " rules beyond the limit of " +
                       std::to_string(kDnrStaticRules) + " rules are ignored");
  return out;
}

// Works out the rule list after an update: removals first, then additions, then the limits on the
// result. A rule can therefore be replaced in one call by naming id 5 in both removeRuleIds and
// addRules. With a cap of 10 and 9 rules, removing 2 and adding 3 gives 10 and passes, though
// adding 3 alone would not.
Result<Json> apply_rule_update(const Json& current, const Json& options, std::size_t cap) {
  if (!options.is_object()) return fail("The update must be an object.");
  std::set<std::int64_t> remove;
  if (options.contains("removeRuleIds")) {
    if (!options["removeRuleIds"].is_array()) return fail("removeRuleIds must be a list.");
    for (const Json& id : options["removeRuleIds"]) {
      if (!id.is_number_integer()) return fail("removeRuleIds must hold rule ids.");
      // An id that no current rule has is accepted and changes nothing.
      remove.insert(id.get<std::int64_t>());
    }
  }
  Json out = Json::array();
  std::set<std::int64_t> ids;
  std::size_t regex = 0;
  // Anything but a list counts as having no rules yet.
  if (current.is_array())
    for (const Json& r : current)
      if (r.is_object() && r.contains("id") && r["id"].is_number_integer() && !remove.contains(r["id"].get<std::int64_t>())) {
        ids.insert(r["id"].get<std::int64_t>());
        regex += r["condition"].contains("regexFilter") ? 1 : 0;
        out.push_back(r);
      }
  if (options.contains("addRules")) {
    if (!options["addRules"].is_array()) return fail("addRules must be a list.");
    // An early way out that spares checking each rule of a list that could not fit in any case;
    // the full total is tested at the end.
    if (options["addRules"].size() > cap) return fail("The number of rules exceeds the limit of " + std::to_string(cap) + ".");
    for (const Json& r : options["addRules"]) {
      if (auto e = check_rule(r))
        return fail("Rule with id " + (r.is_object() && r.contains("id") ? r["id"].dump() : std::string("?")) + ": " + *e);
      // `ids` holds the rules kept and those added so far, so a clash with either is refused.
      if (!ids.insert(r["id"].get<std::int64_t>()).second)
        return fail("Rule with id " + r["id"].dump() + " does not have a unique ID.");
      regex += r["condition"].contains("regexFilter") ? 1 : 0;
      out.push_back(r);
    }
  }
  if (out.size() > cap) return fail("The number of rules exceeds the limit of " + std::to_string(cap) + ".");
  if (regex > kDnrRegexRules)
    return fail("The number of regex rules exceeds the limit of " + std::to_string(kDnrRegexRules) + ".");
  return out;
}

// Returns the ids of the rule sets enabled after the update. Ids in `enabled` that the manifest no
// longer declares drop out, since the result is drawn from `sets`.
Result<std::vector<std::string>> apply_ruleset_update(const std::vector<std::string>& enabled,
                                                      const std::vector<DnrRuleset>& sets, const Json& options) {
  if (!options.is_object()) return fail("The update must be an object.");
  auto known = [&](const std::string& id) {
    return std::any_of(sets.begin(), sets.end(), [&](const DnrRuleset& s) { return s.id == id; });
  };
  // Reads one of the two id lists; an absent list is empty, and one unknown id refuses the whole
  // update.
  auto ids = [&](const char* key) -> Result<std::vector<std::string>> {
    std::vector<std::string> out;
    if (!options.contains(key)) return out;
    if (!options[key].is_array()) return fail(std::string(key) + " must be a list.");
    for (const Json& id : options[key]) {
      if (!id.is_string() || !known(id.get<std::string>()))
        return fail("Invalid ruleset id: " + (id.is_string() ? id.get<std::string>() : id.dump()) + ".");
      out.push_back(id.get<std::string>());
    }
    return out;
  };
  auto off = ids("disableRulesetIds");
  if (!off) return fail(off.error());
  auto on = ids("enableRulesetIds");
  if (!on) return fail(on.error());
  std::vector<std::string> out;
  // In the manifest's order: the order the rule sets take precedence in.
  for (const DnrRuleset& s : sets) {
    bool was = std::find(enabled.begin(), enabled.end(), s.id) != enabled.end();
    bool turned_on = std::find(on->begin(), on->end(), s.id) != on->end();
    bool turned_off = std::find(off->begin(), off->end(), s.id) != off->end();
    // Enabling wins over disabling. With sets a, b, c and c enabled, disabling a and c while
    // enabling a gives just a.
    if (turned_on || (was && !turned_off)) out.push_back(s.id);
  }
  if (out.size() > kDnrEnabledRulesets)
    return fail("The number of enabled static rulesets exceeds the limit of " + std::to_string(kDnrEnabledRulesets) + ".");
  return out;
}

// Mixes the bytes one at a time into a 64-bit number, so their order counts, and the
// multiplication wraps by design. Two texts of the same rules that differ in spacing or key order
// hash differently. This is a quick mark for telling texts apart, not a cryptographic digest.
std::string rules_hash(std::string_view json) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : json) h = (h ^ c) * 1099511628211ull;
  static const char* hex = "0123456789abcdef";
  std::string out(16, '0');
  // Filled from the right, four bits a step, so the text is always 16 digits with its leading
  // zeros: a value of 0x2f would end in "2f" after fourteen zeros.
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = hex[h & 15];
  return out;
}

}  // namespace vesk
