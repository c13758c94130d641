// An extension's blocking-rule file, as a package brings it: any text is
// read, checked and translated without a crash, and what goes to the
// engine is always a JSON list; an update made of the same rules is either
// refused whole or kept within its cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "extensions/dnr_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto rules = vesk::parse_rules(text);
  if (!rules) return 0;
  vesk::DnrSource source{"fuzz", rules->is_array() ? *rules : vesk::Json::array()};
  for (const vesk::Json& rule : source.rules) (void)vesk::check_rule(rule);
  for (bool regex_refused : {false, true}) {
    vesk::DnrTranslation t = vesk::translate_rules({source}, regex_refused, std::vector<std::string>{"example.com"});
    auto out = vesk::parse_rules(t.json);
    if (!out || !out->is_array()) std::abort();
  }
  auto updated = vesk::apply_rule_update(vesk::Json::array(), vesk::Json{{"addRules", source.rules}}, 100);
  if (updated && (!updated->is_array() || updated->size() > 100)) std::abort();
  (void)vesk::manifest_rulesets(*rules);
  return 0;
}
