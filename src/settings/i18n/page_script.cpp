/*
 * Turns the part of the locale pack for one language into a script that translates an internal
 * page. page_pack() gathers the language's settings and non-empty translations,
 * build_localisation_script() writes them as JSON into the embedded template, and
 * localisation_script_for() keeps each finished script in a map guarded by a mutex.
 */
#include "settings/i18n/page_script.h"

#include "settings/i18n/language.h"
#include "settings/i18n/locale_pack.h"
#include <mutex>
#include <unordered_map>

#include "util/embedded.h"

namespace vesk {

OrderedJson page_pack(std::string_view code) { return page_pack(locale_pack(), code); }

OrderedJson page_pack(const LocalePack& pack, std::string_view code) {
  const bool cjk = code == "zh" || code == "ja";
  OrderedJson out = OrderedJson::object();
  out["lang"] = std::string(code);
  out["rtl"] = code == "ar";
  out["dot"] = cjk ? "。" : ".";
  out["sp"] = cjk ? "" : " ";

  auto table = pack.tables.find(std::string(code));
  if (table == pack.tables.end()) return out;  // French: the page stays as written

  OrderedJson d = OrderedJson::object();
  const auto& k = table->second.k;
  // Keys and translations are matched by index and the loop stops at the shorter list. A text
  // listed twice keeps its last non-empty translation, since the later assignment replaces the
  // earlier one.
  for (std::size_t i = 0; i < pack.keys.size() && i < k.size(); ++i)
    if (!k[i].empty() && !pack.keys[i].empty()) d[pack.keys[i]] = k[i];
  OrderedJson p = OrderedJson::array();
  const auto& t = table->second.p;
  for (std::size_t i = 0; i < pack.pats.size() && i < t.size(); ++i)
    if (!t[i].empty() && !pack.pats[i].empty()) p.push_back(OrderedJson::array({pack.pats[i], t[i]}));
  out["d"] = std::move(d);
  out["p"] = std::move(p);
  return out;
}

std::string build_localisation_script(std::string_view script_template, const OrderedJson& pack) {
  static constexpr std::string_view kPlaceholder = "__PACK__";
  std::string out(script_template);
  auto at = out.find(kPlaceholder);
  if (at == std::string::npos) return out;
  out.replace(at, kPlaceholder.size(), json_for_script(pack));
  return out;
}

std::string localisation_script_for(std::string_view code) {
  // Internal pages are re-rendered on many state changes; the pack never
  // changes, so each language's script is built once.
  static std::mutex mutex;
  static std::unordered_map<std::string, std::string> built;
  std::lock_guard lock(mutex);
  auto it = built.find(std::string(code));
  // The build runs under the lock, so two callers asking for the same new language cannot both
  // build it. Callers get a copy of the stored string.
  if (it == built.end())
    it = built.emplace(std::string(code), build_localisation_script(embedded("i18n/localise.js"), page_pack(code))).first;
  return it->second;
}

std::string localisation_script() { return localisation_script_for(active_language()); }

}  // namespace vesk
