/*
 * Parses JSON strictly and writes it for scripts. The parse callback tracks open objects and
 * raises one flag on a repeated key or too much nesting, which turns the whole result into
 * nothing.
 */
#include "util/json.h"

#include <set>
#include <string>
#include <vector>

namespace vesk {

std::optional<Json> parse_json(std::string_view text, int max_depth) {
  // Keys seen so far in each open object, to refuse duplicates.
  std::vector<std::set<std::string>> keys;
  bool bad = false;
  auto cb = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (bad) return false;
    switch (event) {
      case Json::parse_event_t::object_start:
        keys.emplace_back();
        [[fallthrough]];
      case Json::parse_event_t::array_start:
        // The outermost container has depth 0, so a max_depth of 64 admits 64 nested levels and
        // refuses the 65th.
        if (depth >= max_depth) bad = true;
        break;
      case Json::parse_event_t::object_end:
        if (!keys.empty()) keys.pop_back();
        break;
      case Json::parse_event_t::key:
        if (keys.empty() || !keys.back().insert(parsed.get<std::string>()).second) bad = true;
        break;
      default:
        break;
    }
    return !bad;
  };
  Json out = Json::parse(text.begin(), text.end(), cb, /*allow_exceptions=*/false);
  // The flag is needed too: a refusing callback only drops values, so the parse itself can still
  // succeed.
  if (bad || out.is_discarded()) return std::nullopt;
  return out;
}

namespace {
std::string escape_close_tags(std::string s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    // "</script>" becomes "<\/script>"; JSON reads "\/" as "/", so the value is unchanged.
    if (s[i] == '<' && i + 1 < s.size() && s[i + 1] == '/') out += '\\';
  }
  return out;
}
}  // namespace

std::string json_for_script(const Json& value) {
  return escape_close_tags(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}
std::string json_for_script(const OrderedJson& value) {
  return escape_close_tags(value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

}  // namespace vesk
