// The translation of declarativeNetRequest rules into the engine's
// content-blocker list. The engine applies its rules in order, a later one
// over an earlier, and "ignore-previous-rules" undoes what came before: so
// the rules go in the order of their precedence (priority, then at one
// priority upgradeScheme < block < allow, then the later source), and an
// allow or an upgrade is written after an "ignore-previous-rules" for the
// same requests.
#include <algorithm>
#include <cctype>
#include <cstdint>

#include "extensions/dnr_rules.h"
#include "util/text.h"

namespace vesk {

namespace {

// What a rule's url-filter and the rest of its trigger became, or why not.
struct Why {
  std::string text;
};

constexpr const char* kHostStart = "^[a-z][a-z0-9.+-]*://([^/?#]*\\.)?";
constexpr const char* kSeparator = "[^a-zA-Z0-9_.%-]";

bool regex_special(char c) { return std::string_view(".+?()[]{}\\$|^*").find(c) != std::string_view::npos; }

std::string escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (regex_special(c)) out += '\\';
    out += c;
  }
  return out;
}

// A urlFilter ("||", "|", "*", "^") as the engine's regular expression.
// `anchored` tells whether it is tied to the address's start.
std::string url_filter_regex(std::string_view f, bool& anchored) {
  std::string out;
  anchored = false;
  if (f.starts_with("||")) {
    out = kHostStart;
    f.remove_prefix(2);
    anchored = true;
  } else if (f.starts_with('|')) {
    out = "^";
    f.remove_prefix(1);
    anchored = true;
  }
  bool end = f.ends_with('|');
  if (end) f.remove_suffix(1);
  for (std::size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (c == '*') out += ".*";
    else if (c == '^') {
      // A separator, or the end of the address when nothing follows.
      if (i + 1 < f.size()) out += kSeparator;
      else out += std::string("(") + kSeparator + (end ? ")?$" : ".*)?$"), end = false;
    } else {
      if (regex_special(c)) out += '\\';
      out += c;
    }
  }
  if (end) out += '$';
  return out.empty() ? ".*" : out;
}

// A regexFilter in the part of the syntax the engine reads ("\d" and "\w"
// become classes); nothing when it uses more.
std::optional<std::string> regex_filter_regex(std::string_view f, Why& why) {
  std::string out;
  bool in_class = false;
  for (std::size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (c == '\\') {
      if (i + 1 == f.size()) return why.text = "a regexFilter ending in '\\'", std::nullopt;
      char n = f[++i];
      const char* cls = n == 'd' ? "0-9" : n == 'w' ? "A-Za-z0-9_" : nullptr;
      if (cls) {
        out += in_class ? std::string(cls) : "[" + std::string(cls) + "]";
        continue;
      }
      if ((n == 'D' || n == 'W') && !in_class) {
        out += n == 'D' ? "[^0-9]" : "[^A-Za-z0-9_]";
        continue;
      }
      if (std::isalnum(static_cast<unsigned char>(n)))
        return why.text = std::string("the engine does not read \\") + n + " in a regexFilter", std::nullopt;
      out += '\\';
      out += n;
      continue;
    }
    if (in_class) {
      if (c == ']') in_class = false;
      out += c;
      continue;
    }
    if (c == '[') in_class = true;
    else if (c == '|') return why.text = "the engine does not read alternatives ('|') in a regexFilter", std::nullopt;
    else if (c == '{') return why.text = "the engine does not read counted repetitions ('{') in a regexFilter", std::nullopt;
    else if (c == '(' && i + 1 < f.size() && f[i + 1] == '?')
      return why.text = "the engine does not read '(?' groups in a regexFilter", std::nullopt;
    else if (c == '^' && i != 0) return why.text = "'^' only at the start of a regexFilter", std::nullopt;
    else if (c == '$' && i + 1 != f.size()) return why.text = "'$' only at the end of a regexFilter", std::nullopt;
    out += c;
  }
  if (in_class) return why.text = "an unclosed '[' in a regexFilter", std::nullopt;
  return out;
}

// The engine's resource types for a set of the API's.
struct TypeGroup {
  std::vector<std::string> types;  // empty: every type
  std::string load_context;        // "top-frame", "child-frame" or ""
};

std::vector<TypeGroup> type_groups(const Json& cond, Why& why) {
  const std::vector<std::string>& all = dnr_resource_types();
  std::vector<std::string> wanted;
  if (cond.contains("resourceTypes")) {
    for (const Json& t : cond["resourceTypes"]) wanted.push_back(t.get<std::string>());
  } else {
    // Without resourceTypes, every type but the page itself.
    for (const std::string& t : all)
      if (t != "main_frame") wanted.push_back(t);
    if (cond.contains("excludedResourceTypes"))
      for (const Json& t : cond["excludedResourceTypes"]) std::erase(wanted, t.get<std::string>());
  }
  bool top = false, child = false;
  std::vector<std::string> others;
  for (const std::string& t : wanted) {
    if (t == "main_frame") top = true;
    else if (t == "sub_frame") child = true;
    else if (t == "stylesheet") others.push_back("style-sheet");
    else if (t == "script" || t == "image" || t == "font" || t == "media" || t == "ping" || t == "websocket" ||
             t == "other")
      others.push_back(t);
    else if (t == "xmlhttprequest") others.push_back("fetch");
    else if (t == "object" || t == "csp_report") others.push_back("other");
    // webtransport and webbundle: the engine loads neither.
  }
  std::sort(others.begin(), others.end());
  others.erase(std::unique(others.begin(), others.end()), others.end());
  std::vector<TypeGroup> out;
  if (top || child) out.push_back({{"document"}, top && child ? "" : top ? "top-frame" : "child-frame"});
  if (!others.empty()) {
    if (out.empty() || !out[0].load_context.empty()) out.push_back({others, ""});
    else out[0].types.insert(out[0].types.end(), others.begin(), others.end());
  }
  if (out.empty()) why.text = "none of its resource types is one the engine loads";
  return out;
}

Json engine_domains(const Json& list) {
  Json out = Json::array();
  for (const Json& d : list) out.push_back("*" + d.get<std::string>());
  return out;
}

const Json* domain_list(const Json& cond, const char* now, const char* old) {
  if (cond.contains(now)) return &cond[now];
  if (cond.contains(old)) return &cond[old];
  return nullptr;
}

int action_rank(const std::string& type) {
  if (type == "redirect") return 0;
  if (type == "upgradeScheme") return 1;
  if (type == "block") return 2;
  return 3;  // allow, allowAllRequests
}

struct Ordered {
  std::int64_t priority;
  int rank;
  std::vector<Json> entries;
  bool regex;
};

// The engine's rules for one rule, or why it has none.
std::optional<std::vector<Json>> translate_rule(const Json& rule, Why& why) {
  const Json& cond = rule["condition"];
  const Json& action = rule["action"];
  const std::string& type = action["type"].get_ref<const std::string&>();
  if (type == "modifyHeaders") return why.text = "the engine's content blockers cannot change headers", std::nullopt;
  // The engine's lists take a redirect action but this engine never
  // applies it: the rule would look in use and do nothing.
  if (type == "redirect") return why.text = "the engine's content blockers do not redirect", std::nullopt;
  for (const char* k : {"tabIds", "excludedTabIds", "excludedRequestMethods", "responseHeaders",
                        "excludedResponseHeaders"})
    if (cond.contains(k)) return why.text = std::string("the engine's content blockers cannot test ") + k, std::nullopt;
  if (cond.contains("excludedRequestDomains") && !cond["excludedRequestDomains"].empty())
    return why.text = "the engine's content blockers cannot leave out request domains", std::nullopt;

  Json act;
  if (type == "block") act = {{"type", "block"}};
  else if (type == "allow" || type == "allowAllRequests") act = {{"type", "ignore-previous-rules"}};
  else if (type == "upgradeScheme") act = {{"type", "make-https"}};

  // The address part: the filter, then one engine rule per request domain.
  std::vector<std::string> filters;
  bool anchored = false, from_regex = cond.contains("regexFilter");
  std::string base;
  if (from_regex) {
    auto re = regex_filter_regex(cond["regexFilter"].get<std::string>(), why);
    if (!re) return std::nullopt;
    base = *re;
    anchored = base.starts_with('^');
  } else {
    base = cond.contains("urlFilter") ? url_filter_regex(cond["urlFilter"].get<std::string>(), anchored) : ".*";
  }
  if (const Json* req = cond.contains("requestDomains") ? &cond["requestDomains"] : nullptr) {
    if (anchored) return why.text = "requestDomains with a filter tied to the address's start", std::nullopt;
    if (req->size() > 100) return why.text = "more than 100 requestDomains", std::nullopt;
    for (const Json& d : *req) filters.push_back(kHostStart + escape(d.get<std::string>()) + "[:/].*" + base);
  } else {
    filters.push_back(base);
  }
  std::vector<std::string> methods = {""};
  if (cond.contains("requestMethods")) {
    if (!cond["requestMethods"].is_array() || cond["requestMethods"].empty())
      return why.text = "requestMethods must be a non-empty list", std::nullopt;
    methods.clear();
    for (const Json& m : cond["requestMethods"]) {
      if (!m.is_string()) return why.text = "requestMethods must hold method names", std::nullopt;
      methods.push_back(ascii_lower(m.get<std::string>()));
    }
  }

  Json trigger_base = Json::object();
  if (cond.value("isUrlFilterCaseSensitive", false)) trigger_base["url-filter-is-case-sensitive"] = true;
  if (cond.contains("domainType"))
    trigger_base["load-type"] = Json::array({cond["domainType"] == "firstParty" ? "first-party" : "third-party"});
  const Json* in = domain_list(cond, "initiatorDomains", "domains");
  const Json* out_of = domain_list(cond, "excludedInitiatorDomains", "excludedDomains");
  if (out_of && out_of->empty()) out_of = nullptr;
  if (in && out_of) return why.text = "the engine takes initiator domains or excluded ones, not both", std::nullopt;
  if (in) trigger_base["if-domain"] = engine_domains(*in);
  if (out_of) trigger_base["unless-domain"] = engine_domains(*out_of);

  std::vector<TypeGroup> groups;
  if (type == "allowAllRequests") {
    // Every request of a page whose address matches: the page's own
    // address stands for the frame's.
    if (in || out_of) return why.text = "allowAllRequests with initiator domains", std::nullopt;
    if (!cond.contains("requestDomains")) {
      trigger_base["if-top-url"] = Json::array({base});
      filters = {".*"};
    } else {
      return why.text = "allowAllRequests with requestDomains", std::nullopt;
    }
    groups.push_back({{}, ""});
  } else {
    groups = type_groups(cond, why);
    if (groups.empty()) return std::nullopt;
  }

  std::vector<Json> entries;
  for (const std::string& filter : filters)
    for (const std::string& method : methods)
      for (const TypeGroup& g : groups) {
        Json trigger = trigger_base;
        trigger["url-filter"] = filter;
        if (!g.types.empty()) trigger["resource-type"] = g.types;
        if (!g.load_context.empty()) trigger["load-context"] = Json::array({g.load_context});
        if (!method.empty()) trigger["request-method"] = method;
        if (type == "upgradeScheme")
          entries.push_back({{"trigger", trigger}, {"action", {{"type", "ignore-previous-rules"}}}});
        entries.push_back({{"trigger", trigger}, {"action", act}});
      }
  return entries;
}

}  // namespace

DnrTranslation translate_rules(const std::vector<DnrSource>& sources, bool regex_refused,
                               const std::optional<std::vector<std::string>>& sites) {
  DnrTranslation t;
  std::vector<Ordered> ordered;
  for (const DnrSource& s : sources) {
    if (!s.rules.is_array()) continue;
    for (const Json& rule : s.rules) {
      std::string where = s.name + " #" + (rule.is_object() && rule.contains("id") ? rule["id"].dump() : "?");
      if (auto e = check_rule(rule)) {
        t.skipped.push_back(where + ": " + *e);
        continue;
      }
      bool regex = rule["condition"].contains("regexFilter");
      if (regex && regex_refused) {
        t.skipped.push_back(where + ": the engine refused the regexFilter rules of this extension");
        continue;
      }
      Why why;
      auto entries = translate_rule(rule, why);
      if (!entries) {
        t.skipped.push_back(where + ": " + why.text);
        continue;
      }
      ordered.push_back({rule.value("priority", std::int64_t(1)), action_rank(rule["action"]["type"]),
                         std::move(*entries), regex});
    }
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const Ordered& a, const Ordered& b) {
    return a.priority != b.priority ? a.priority < b.priority : a.rank < b.rank;
  });
  Json list = Json::array();
  for (Ordered& o : ordered) {
    ++t.rules;
    t.regex_rules += o.regex ? 1 : 0;
    for (Json& e : o.entries) list.push_back(std::move(e));
  }
  if (sites && !list.empty()) {
    // Last, so it undoes every rule before it: on a page outside the
    // person's sites, none of them acts.
    Json domains = Json::array();
    for (const std::string& site : *sites)
      if (!site.empty() && std::all_of(site.begin(), site.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
          }))
        domains.push_back("*" + site);
    if (domains.empty()) list = Json::array();
    else list.push_back({{"trigger", {{"url-filter", ".*"}, {"unless-domain", domains}}},
                         {"action", {{"type", "ignore-previous-rules"}}}});
  }
  t.entries = list.size();
  t.json = list.dump();
  return t;
}

}  // namespace vesk
