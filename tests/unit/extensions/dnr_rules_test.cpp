// declarativeNetRequest rules: what each condition and action becomes in the
// engine's content-blocker list (a table, with the refused forms and their
// reasons), what the urlFilter expressions match, the checks the API makes,
// the limits, and rule sets read from an extension's folder.
#include <gtest/gtest.h>

#include <regex>

#include "extensions/dnr_rules.h"
#include "test_support.h"

namespace vesk {
namespace {

// Translates declarativeNetRequest rules into the engine's content-blocker JSON and checks the
// result as data, as regular expressions run on real addresses, and as an order of precedence. A
// rule the engine's format cannot express is left out with a reason, and no approximate entry
// takes its place. The later tests cover the steps before translation: check_rule for a single
// rule, the updates with their limits, the rule sets named in a manifest, and read_ruleset, whose
// output can be fed straight to translate_rules.
Json J(const char* text) { return Json::parse(text); }

// Translates a single rule from a source named "rs". That name and the rule's id make up the "rs
// #1: " at the start of a reason.
DnrTranslation one(const char* rule) { return translate_rules({{"rs", Json::array({J(rule)})}}); }

// One rule and its outcome. Either the entries or the reason is set and the other is null, and the
// test below picks its checks by which one it is.
struct Row {
  const char* what;
  const char* rule;
  const char* entries;  // the engine's list; nullptr: left out
  const char* reason;   // a part of the reason when left out
};

TEST(DnrTranslate, Table) {
  // Pages and frames are both "document" to the engine, told apart by the load context. A rule
  // without resource types covers all but the main frame, so it needs two entries: one for
  // documents in child frames and one for the other types, which carry no context. With both frame
  // types listed, a single entry without a context is enough.
  const Row rows[] = {
      {"block, every type but the page",
       R"({"id":1,"action":{"type":"block"},"condition":{"urlFilter":"ads"}})",
       R"([{"trigger":{"url-filter":"ads","resource-type":["document"],"load-context":["child-frame"]},"action":{"type":"block"}},
           {"trigger":{"url-filter":"ads","resource-type":["fetch","font","image","media","other","ping","script","style-sheet","websocket"]},"action":{"type":"block"}}])",
       nullptr},
      {"resource types",
       R"({"id":1,"action":{"type":"block"},"condition":{"urlFilter":"x","resourceTypes":["image","stylesheet","xmlhttprequest"]}})",
       R"([{"trigger":{"url-filter":"x","resource-type":["fetch","image","style-sheet"]},"action":{"type":"block"}}])", nullptr},
      {"main frame only",
       R"({"id":1,"action":{"type":"block"},"condition":{"urlFilter":"x","resourceTypes":["main_frame"]}})",
       R"([{"trigger":{"url-filter":"x","resource-type":["document"],"load-context":["top-frame"]},"action":{"type":"block"}}])", nullptr},
      {"both frames with a script",
       R"({"id":1,"action":{"type":"block"},"condition":{"urlFilter":"x","resourceTypes":["main_frame","sub_frame","script"]}})",
       R"([{"trigger":{"url-filter":"x","resource-type":["document","script"]},"action":{"type":"block"}}])", nullptr},
      {"excluded resource types",
       R"({"id":1,"action":{"type":"block"},"condition":{"urlFilter":"x","excludedResourceTypes":["sub_frame","script","image","font","media","ping","websocket","other","xmlhttprequest","object","csp_report"]}})",
       R"([{"trigger":{"url-filter":"x","resource-type":["style-sheet"]},"action":{"type":"block"}}])", nullptr},
      {"allow undoes what came before",
       R"({"id":1,"action":{"type":"allow"},"condition":{"urlFilter":"x","resourceTypes":["script"]}})",
       R"([{"trigger":{"url-filter":"x","resource-type":["script"]},"action":{"type":"ignore-previous-rules"}}])", nullptr},
      {"upgradeScheme",
       R"({"id":1,"action":{"type":"upgradeScheme"},"condition":{"urlFilter":"|http://a.com/","resourceTypes":["main_frame"]}})",
       R"([{"trigger":{"url-filter":"^http://a\\.com/","resource-type":["document"],"load-context":["top-frame"]},"action":{"type":"ignore-previous-rules"}},
           {"trigger":{"url-filter":"^http://a\\.com/","resource-type":["document"],"load-context":["top-frame"]},"action":{"type":"make-https"}}])", nullptr},
      {"allowAllRequests: by the page's address",
       R"({"id":1,"action":{"type":"allowAllRequests"},"condition":{"urlFilter":"||a.com","resourceTypes":["main_frame"]}})",
       R"([{"trigger":{"if-top-url":["^[a-z][a-z0-9.+-]*://([^/?#]*\\.)?a\\.com"],"url-filter":".*"},"action":{"type":"ignore-previous-rules"}}])", nullptr},
      {"redirect", R"({"id":1,"action":{"type":"redirect","redirect":{"url":"https://b.com/"}},"condition":{"urlFilter":"x"}})",
       nullptr, "do not redirect"},
      {"redirect to a page of the extension",
       R"({"id":1,"action":{"type":"redirect","redirect":{"extensionPath":"/p.js"}},"condition":{"urlFilter":"x"}})", nullptr,
       "do not redirect"},
      {"initiator domains, old name too",
       R"({"id":1,"action":{"type":"block"},"condition":{"domains":["a.com"],"resourceTypes":["image"]}})",
       R"([{"trigger":{"url-filter":".*","if-domain":["*a.com"],"resource-type":["image"]},"action":{"type":"block"}}])", nullptr},
      {"excluded initiator domains",
       R"({"id":1,"action":{"type":"block"},"condition":{"excludedInitiatorDomains":["a.com","b.org"],"resourceTypes":["image"]}})",
       R"([{"trigger":{"url-filter":".*","unless-domain":["*a.com","*b.org"],"resource-type":["image"]},"action":{"type":"block"}}])", nullptr},
      {"request domains: one engine rule each",
       R"({"id":1,"action":{"type":"block"},"condition":{"requestDomains":["t.com","u.net"],"urlFilter":"/px","resourceTypes":["image"]}})",
       R"([{"trigger":{"url-filter":"^[a-z][a-z0-9.+-]*://([^/?#]*\\.)?t\\.com[:/].*/px","resource-type":["image"]},"action":{"type":"block"}},
           {"trigger":{"url-filter":"^[a-z][a-z0-9.+-]*://([^/?#]*\\.)?u\\.net[:/].*/px","resource-type":["image"]},"action":{"type":"block"}}])", nullptr},
      {"third party, case-sensitive",
       R"({"id":1,"action":{"type":"block"},"condition":{"urlFilter":"Ad","domainType":"thirdParty","isUrlFilterCaseSensitive":true,"resourceTypes":["script"]}})",
       R"([{"trigger":{"url-filter":"Ad","load-type":["third-party"],"url-filter-is-case-sensitive":true,"resource-type":["script"]},"action":{"type":"block"}}])", nullptr},
      {"request methods: one engine rule each",
       R"({"id":1,"action":{"type":"block"},"condition":{"urlFilter":"x","requestMethods":["POST","put"],"resourceTypes":["xmlhttprequest"]}})",
       R"([{"trigger":{"url-filter":"x","request-method":"post","resource-type":["fetch"]},"action":{"type":"block"}},
           {"trigger":{"url-filter":"x","request-method":"put","resource-type":["fetch"]},"action":{"type":"block"}}])", nullptr},
      {"regexFilter with \\d",
       R"({"id":1,"action":{"type":"block"},"condition":{"regexFilter":"^https://a\\.com/[a-z]+\\d$","resourceTypes":["image"]}})",
       R"([{"trigger":{"url-filter":"^https://a\\.com/[a-z]+[0-9]$","resource-type":["image"]},"action":{"type":"block"}}])", nullptr},
      // What the engine's lists cannot say.
      {"alternatives", R"({"id":1,"action":{"type":"block"},"condition":{"regexFilter":"a|b"}})", nullptr, "'|'"},
      {"counted repetition", R"({"id":1,"action":{"type":"block"},"condition":{"regexFilter":"a{2}"}})", nullptr, "'{'"},
      {"look-ahead", R"J({"id":1,"action":{"type":"block"},"condition":{"regexFilter":"a(?=b)"}})J", nullptr, "'(?'"},
      {"\\s", R"({"id":1,"action":{"type":"block"},"condition":{"regexFilter":"a\\sb"}})", nullptr, "\\s"},
      {"both initiator lists",
       R"({"id":1,"action":{"type":"block"},"condition":{"initiatorDomains":["a.com"],"excludedInitiatorDomains":["b.a.com"]}})",
       nullptr, "not both"},
      {"excluded request domains",
       R"({"id":1,"action":{"type":"block"},"condition":{"excludedRequestDomains":["a.com"]}})", nullptr,
       "request domains"},
      {"request domains with an anchored filter",
       R"({"id":1,"action":{"type":"block"},"condition":{"requestDomains":["a.com"],"urlFilter":"|https:"}})", nullptr,
       "start"},
      {"tab ids", R"({"id":1,"action":{"type":"block"},"condition":{"tabIds":[3]}})", nullptr, "tabIds"},
      {"headers",
       R"({"id":1,"action":{"type":"modifyHeaders","requestHeaders":[]},"condition":{"urlFilter":"x"}})", nullptr,
       "headers"},
      {"only types the engine never loads",
       R"({"id":1,"action":{"type":"block"},"condition":{"urlFilter":"x","resourceTypes":["webtransport"]}})", nullptr,
       "resource types"},
      {"allowAllRequests with initiator domains",
       R"({"id":1,"action":{"type":"allowAllRequests"},"condition":{"initiatorDomains":["a.com"],"resourceTypes":["main_frame"]}})",
       nullptr, "initiator"},
      {"an invalid rule", R"({"id":1,"priority":0,"action":{"type":"block"},"condition":{}})", nullptr, "priority"},
  };
  for (const Row& r : rows) {
    DnrTranslation t = one(r.rule);
    if (r.entries) {
      EXPECT_TRUE(t.skipped.empty()) << r.what << ": " << (t.skipped.empty() ? "" : t.skipped[0]);
      // Both sides are parsed first, so spacing does not count, but the order of the entries does:
      // upgradeScheme has to put its ignore-previous-rules before its make-https, or it would undo
      // itself.
      EXPECT_EQ(Json::parse(t.json), J(r.entries)) << r.what << "\n" << t.json;
      // Counts the rules taken and not the engine entries made from them: a rule with two request
      // domains gives two entries and still counts as 1.
      EXPECT_EQ(t.rules, 1u) << r.what;
    } else {
      // A rule that is left out adds no entry at all, not even for the part of its condition that
      // could be expressed.
      EXPECT_EQ(t.json, "[]") << r.what;
      ASSERT_EQ(t.skipped.size(), 1u) << r.what;
      // The reason is matched by a fragment, so its wording may change around the part that names
      // the obstacle.
      EXPECT_NE(t.skipped[0].find(r.reason), std::string::npos) << r.what << ": " << t.skipped[0];
      EXPECT_TRUE(t.skipped[0].starts_with("rs #1: ")) << t.skipped[0];
    }
  }
}

// The expressions urlFilter becomes, tried on addresses (the engine's
// matching is case-insensitive unless asked, as ECMAScript's is with icase).
TEST(DnrTranslate, UrlFilterMatches) {
  struct M {
    const char* filter;
    const char* url;
    bool match;
  };
  const M cases[] = {
      {"||example.com^", "https://example.com/", true},
      {"||example.com^", "https://ads.example.com/x", true},
      {"||example.com^", "https://example.com", true},
      {"||example.com^", "https://example.community/", false},
      {"||example.com^", "https://notexample.com/", false},
      {"||example.com^", "https://a.org/?u=example.com", false},
      {"|https://a.com/", "https://a.com/x", true},
      {"|https://a.com/", "http://b.com/https://a.com/", false},
      {"/ads/*.js|", "https://a.com/ads/x.js", true},
      {"/ads/*.js|", "https://a.com/ads/x.js?v=1", false},
      {"banner^", "https://a.com/banner?x", true},
      {"banner^", "https://a.com/banner", true},
      {"banner^", "https://a.com/bannerx", false},
      {"a.b", "https://x/axb", false},
      {"a+b(c)", "https://x/a+b(c)", true},
  };
  for (const M& m : cases) {
    // The rule is built as JSON values and not as text, so filters can hold any character without
    // escaping.
    DnrTranslation t = translate_rules(
        {{"rs", Json::array({{{"id", 1}, {"action", {{"type", "block"}}},
                              {"condition", {{"urlFilter", m.filter}, {"resourceTypes", {"image"}}}}}})}});
    Json list = Json::parse(t.json);
    // With the single type "image" there is exactly one entry, so the expression read from the
    // first entry is the whole translation.
    ASSERT_EQ(list.size(), 1u) << m.filter;
    // The expression is searched for within the address and need not cover it, so a filter is free
    // at both ends unless "|" or "||" anchors it.
    std::regex re(list[0]["trigger"]["url-filter"].get<std::string>(), std::regex::ECMAScript | std::regex::icase);
    EXPECT_EQ(std::regex_search(m.url, re), m.match) << m.filter << " on " << m.url;
  }
}

// Precedence: the engine lets a later rule win, so rules go by priority,
// then allow over block over upgrade at one priority, then
// dynamic and session rules after the static ones.
TEST(DnrTranslate, OrderFollowsPrecedence) {
  // Images alone keep each block or allow rule to one entry, and the distinct filter names
  // identify the rules in the output.
  auto rule = [](int id, int priority, const char* type, const char* filter) {
    return Json{{"id", id}, {"priority", priority}, {"action", {{"type", type}}},
                {"condition", {{"urlFilter", filter}, {"resourceTypes", {"image"}}}}};
  };
  // At priority 1 come the upgrade u1, the blocks b1 and then d1, and the allow a1; b2 has
  // priority 2 and comes last. The static b1 stands before the dynamic d1 although d1 has the
  // higher id, because sources count after priority and action.
  DnrTranslation t = translate_rules(
      {{"rs", Json::array({rule(1, 2, "block", "b2"), rule(2, 1, "allow", "a1"), rule(3, 1, "block", "b1")})},
       {"_dynamic", Json::array({rule(4, 1, "upgradeScheme", "u1"), rule(5, 1, "block", "d1")})}});
  // An upgrade also writes an ignore-previous-rules entry with its own filter. Those are passed
  // over so that u1 is listed once, while the one for a1 is kept because it is the allow rule
  // itself.
  std::vector<std::string> order;
  for (const Json& e : Json::parse(t.json))
    if (e["action"]["type"] != "ignore-previous-rules" || e["trigger"]["url-filter"] == "a1")
      order.push_back(e["trigger"]["url-filter"].get<std::string>());
  EXPECT_EQ(order, (std::vector<std::string>{"u1", "b1", "d1", "a1", "b2"}));
}

// Kept to some sites by the person, the rules act only in their pages: a
// last rule undoes them everywhere else; with no site, no rule at all.
TEST(DnrTranslate, KeptToTheSitesThePersonAllows) {
  DnrSource src{"rs", Json::array({J(R"({"id":1,"action":{"type":"block"},"condition":{"urlFilter":"x","resourceTypes":["image"]}})")})};
  // "B!ad" is not a usable domain and is dropped from the list, while a.com still takes effect.
  Json list = Json::parse(translate_rules({src}, false, std::vector<std::string>{"a.com", "B!ad"}).json);
  ASSERT_EQ(list.size(), 2u);
  // This entry has to stand last, since it cancels whatever came before it on pages outside the
  // listed sites.
  EXPECT_EQ(list[1], J(R"({"trigger":{"url-filter":".*","unless-domain":["*a.com"]},"action":{"type":"ignore-previous-rules"}})"));
  // An empty list and no list differ: the empty one allows no site and gives no rules, while
  // leaving the argument out sets no limit and adds no closing entry.
  EXPECT_EQ(translate_rules({src}, false, std::vector<std::string>{}).json, "[]");
  EXPECT_EQ(Json::parse(translate_rules({src}).json).size(), 1u);
}

TEST(DnrRules, ValidationErrors) {
  // Each rule is paired with a fragment of the message it must produce. Apart from the property
  // under test the rules are mostly valid, so that another check does not answer first.
  const std::pair<const char*, const char*> cases[] = {
      {R"([])", "object"},
      {R"({"action":{"type":"block"},"condition":{}})", "id"},
      {R"({"id":1,"priority":0,"action":{"type":"block"},"condition":{}})", "priority"},
      {R"({"id":1,"action":{"type":"explode"},"condition":{}})", "action type"},
      {R"({"id":1,"action":{"type":"block"}})", "condition"},
      {R"({"id":1,"action":{"type":"block"},"condition":{"urlFilter":"a","regexFilter":"b"}})", "not both"},
      {R"({"id":1,"action":{"type":"block"},"condition":{"urlFilter":"||*a"}})", "||*"},
      {R"({"id":1,"action":{"type":"block"},"condition":{"urlFilter":"caf\u00e9"}})", "ASCII"},
      {R"({"id":1,"action":{"type":"block"},"condition":{"domains":["A.com"]}})", "lower-case"},
      {R"({"id":1,"action":{"type":"block"},"condition":{"initiatorDomains":[]}})", "empty"},
      {R"({"id":1,"action":{"type":"block"},"condition":{"resourceTypes":["image","bogus"]}})", "unknown resource"},
      {R"({"id":1,"action":{"type":"block"},"condition":{"resourceTypes":["image"],"excludedResourceTypes":["font"]}})", "not both"},
      {R"({"id":1,"action":{"type":"block"},"condition":{"domainType":"mine"}})", "domainType"},
      {R"({"id":1,"action":{"type":"allowAllRequests"},"condition":{"resourceTypes":["image"]}})", "main_frame"},
      {R"({"id":1,"action":{"type":"redirect"},"condition":{}})", "needs a redirect"},
      {R"J({"id":1,"action":{"type":"redirect","redirect":{"url":"javascript:alert(1)"}},"condition":{}})J", "http or https"},
      {R"({"id":1,"action":{"type":"redirect","redirect":{"extensionPath":"p.html"}},"condition":{}})", "'/'"},
      {R"({"id":1,"action":{"type":"redirect","redirect":{"regexSubstitution":"https://x/\\1"}},"condition":{"urlFilter":"a"}})", "regexFilter"},
  };
  for (const auto& [rule, part] : cases) {
    // check_rule returns the problem as text and an empty optional for a valid rule, so a value
    // here means a refusal.
    auto e = check_rule(J(rule));
    ASSERT_TRUE(e.has_value()) << rule;
    EXPECT_NE(e->find(part), std::string::npos) << rule << ": " << *e;
  }
  // An empty condition is valid: a rule need not name a filter, a domain or a type.
  EXPECT_FALSE(check_rule(J(R"({"id":7,"priority":3,"action":{"type":"block"},"condition":{}})")));
}

// Makes n block rules with consecutive ids from first on and a different filter in each. For
// example, rules(3) has the ids 1, 2 and 3, and rules(1, 2) has just the id 2.
Json rules(std::size_t n, std::size_t first = 1, bool regex = false) {
  Json out = Json::array();
  for (std::size_t i = 0; i < n; ++i) {
    Json cond = regex ? Json{{"regexFilter", "^https://a/" + std::to_string(i)}} : Json{{"urlFilter", "/x" + std::to_string(i)}};
    out.push_back({{"id", first + i}, {"action", {{"type", "block"}}}, {"condition", cond}});
  }
  return out;
}

TEST(DnrRules, UpdatesAndTheirLimits) {
  auto added = apply_rule_update(Json::array(), {{"addRules", rules(3)}}, kDnrDynamicRules);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->size(), 3u);
  // Removals are applied before additions, so id 2 can be removed and added again in one update;
  // the other way round it would be refused as repeated.
  auto swapped = apply_rule_update(*added, {{"removeRuleIds", {1, 2}}, {"addRules", rules(1, 2)}}, kDnrDynamicRules);
  ASSERT_TRUE(swapped);
  // Rule 3 was kept and stays in front, and the new rule 2 goes to the end, so the list is not
  // sorted by id.
  EXPECT_EQ((*swapped)[0]["id"], 3);
  EXPECT_EQ((*swapped)[1]["id"], 2);

  // Each update is tried on the list holding ids 1 to 3. New ids start at 100 in the limit cases
  // so that no repeated id is reported instead: 5000 new rules with the 3 present make 5003, past
  // the limit of 5000.
  const std::pair<Json, const char*> refused[] = {
      {{{"addRules", rules(1, 3)}}, "unique"},                          // id 3 is there
      {{{"addRules", Json::array({J(R"({"id":9})")})}}, "Rule with id 9"},
      {{{"addRules", rules(kDnrDynamicRules, 100)}}, "limit of 5000"},  // with the 3 already there
      {{{"addRules", rules(kDnrRegexRules + 1, 100, true)}}, "regex"},
      {{{"removeRuleIds", "1"}}, "list"},
  };
  for (const auto& [options, part] : refused) {
    auto r = apply_rule_update(*added, options, kDnrDynamicRules);
    ASSERT_FALSE(r) << options.dump();
    EXPECT_NE(r.error().find(part), std::string::npos) << r.error();
  }
}

TEST(DnrRules, EnabledRulesets) {
  std::vector<DnrRuleset> sets = {{"a", true, "a.json"}, {"b", false, "b.json"}, {"c", true, "c.json"}};
  // Disabling a and enabling b leaves b and c. The new b stands ahead of c, which was already
  // enabled, so the result does not follow the order in which the sets were switched on.
  auto r = apply_ruleset_update({"a", "c"}, sets, {{"enableRulesetIds", {"b"}}, {"disableRulesetIds", {"a"}}});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::vector<std::string>{"b", "c"}));
  // An unknown id refuses the whole update, and the error names it.
  auto bad = apply_ruleset_update({"a"}, sets, {{"enableRulesetIds", {"zz"}}});
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("zz"), std::string::npos);

  std::vector<std::string> problems;
  // Of the four entries just the first is usable. The second repeats its id, the third has an id
  // starting with an underscore, as "_dynamic" does above, and the fourth has no id; each adds one
  // problem.
  auto read = manifest_rulesets(J(R"({"declarative_net_request":{"rule_resources":[
      {"id":"a","enabled":true,"path":"a.json"},{"id":"a","path":"x.json"},{"id":"_x","path":"y.json"},{"path":"z"}]}})"),
                                &problems);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_TRUE(read[0].enabled);
  EXPECT_EQ(problems.size(), 3u);
}

// A rule set of 300 000 rules: the first 30 000 are taken, the rest counted
// in one line; a file outside the folder is not read.
TEST(DnrRules, HugeRulesetIsCutAtTheLimit) {
  test::TempDir dir;
  // Written as text piece by piece, which avoids holding 300 000 rules as JSON objects in the
  // test.
  std::string huge = "[";
  for (int i = 1; i <= 300000; ++i)
    huge += (i > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(i) +
            R"(,"action":{"type":"block"},"condition":{"urlFilter":"/x"}})";
  test::put_file(dir / "huge.json", huge + "]");
  std::vector<std::string> problems;
  DnrSource s = read_ruleset(dir.path(), {"huge", true, "huge.json"}, kDnrStaticRules, problems);
  EXPECT_EQ(s.rules.size(), kDnrStaticRules);
  // All the rules past the limit share one problem line, 300 000 - 30 000 = 270 000 of them, so a
  // huge file cannot flood the list.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("270000 rules beyond the limit of 30000"), std::string::npos) << problems[0];

  // The rules that were kept go through translation as well: each of the 30 000 must come out as
  // taken, with none left out.
  DnrTranslation t = translate_rules({s});
  EXPECT_EQ(t.rules, kDnrStaticRules);
  EXPECT_TRUE(t.skipped.empty());

  // Emptied before the next read so that the count below covers that read alone.
  problems.clear();
  // A path that climbs out of the folder gives an empty source and one problem, so the caller can
  // go on with the extension's other rule sets.
  DnrSource out = read_ruleset(dir.path(), {"up", true, "../x.json"}, kDnrStaticRules, problems);
  EXPECT_TRUE(out.rules.empty());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("cannot be read"), std::string::npos);

  // A file nested past what any rule needs is refused whole.
  test::put_file(dir / "deep.json", std::string(100000, '[') + std::string(100000, ']'));
  problems.clear();
  EXPECT_TRUE(read_ruleset(dir.path(), {"deep", true, "deep.json"}, kDnrStaticRules, problems).rules.empty());
  ASSERT_EQ(problems.size(), 1u);
  // The text is 100 000 lists inside one another, deep enough to exhaust the stack of a parser or
  // walker that recurses without a limit. It is reported like any other file that does not parse
  // to a list.
  EXPECT_NE(problems[0].find("not a JSON list"), std::string::npos);

  // Regex rules past their own limit are left out, each with its reason.
  test::put_file(dir / "re.json", rules(kDnrRegexRules + 2, 1, true).dump());
  problems.clear();
  // Two rules more than the regex limit, yet far from the limit passed in, so it is the separate
  // regex count that cuts the set. Unlike the overall limit, each rule left out here has its own
  // line, hence two problems.
  DnrSource re = read_ruleset(dir.path(), {"re", true, "re.json"}, kDnrStaticRules, problems);
  EXPECT_EQ(re.rules.size(), kDnrRegexRules);
  EXPECT_EQ(problems.size(), 2u);
}

// Either of the two permissions that let an extension use rules is enough, while the feedback
// permission alone is not. The hash must tell two different lists apart and has 16 characters even
// for an empty one.
TEST(DnrRules, PermissionAndHash) {
  EXPECT_TRUE(has_dnr_permission(J(R"({"permissions":["declarativeNetRequest"]})")));
  EXPECT_TRUE(has_dnr_permission(J(R"({"permissions":["declarativeNetRequestWithHostAccess"]})")));
  EXPECT_FALSE(has_dnr_permission(J(R"({"permissions":["declarativeNetRequestFeedback"]})")));
  EXPECT_FALSE(has_dnr_permission(J(R"({})")));
  EXPECT_NE(rules_hash("[1]"), rules_hash("[2]"));
  EXPECT_EQ(rules_hash("[]").size(), 16u);
}

}  // namespace
}  // namespace vesk
