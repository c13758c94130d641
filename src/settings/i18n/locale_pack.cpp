#include "settings/i18n/locale_pack.h"

#include "util/embedded.h"
#include "util/json.h"

namespace vesk {
namespace {

// The pack is the program's own data, compiled in: read as JSON usually is,
// where a member given twice keeps its later value (the shipped files are
// checked for duplicates by the tests).
Json parse_own(std::string_view text) {
  Json doc = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  return doc.is_discarded() ? Json() : doc;
}

std::string text_or_empty(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

std::vector<std::string> texts_of(const Json& obj, const char* member) {
  std::vector<std::string> out;
  if (!obj.is_object()) return out;
  auto it = obj.find(member);
  if (it == obj.end() || !it->is_array()) return out;
  out.reserve(it->size());
  for (const auto& v : *it) out.push_back(text_or_empty(v));
  return out;
}

}  // namespace

LocalePack parse_locale_pack(std::string_view pack_text) { return locale_pack_from(parse_own(pack_text)); }

LocalePack locale_pack_from(const Json& doc) {
  LocalePack pack;

  auto langs = doc.is_object() ? doc.find("langs") : doc.end();
  if (doc.is_object() && langs != doc.end() && langs->is_array()) {
    for (const auto& e : *langs) {
      if (!e.is_array()) {
        pack.langs.emplace_back();
        continue;
      }
      pack.langs.emplace_back(e.size() > 0 ? text_or_empty(e[0]) : std::string(),
                              e.size() > 1 ? text_or_empty(e[1]) : std::string());
    }
  } else {
    pack.langs.emplace_back("fr", "Français");
  }

  pack.keys = texts_of(doc, "keys");
  pack.pats = texts_of(doc, "pats");
  // A text listed twice answers with its later index, as a later entry
  // of a hand-edited pack is meant to override an earlier one.
  for (std::size_t i = 0; i < pack.keys.size(); ++i) pack.key_index[pack.keys[i]] = i;

  if (doc.is_object()) {
    auto t = doc.find("t");
    if (t != doc.end() && t->is_object())
      for (const auto& [code, table] : t->items())
        pack.tables[code] = LocaleTable{texts_of(table, "k"), texts_of(table, "p")};
  }
  return pack;
}

Json assemble_pack(const std::function<std::string_view(std::string_view)>& file) {
  Json base = parse_own(file("pack.json"));
  if (!base.is_object()) base = Json::object();
  const std::vector<std::string> keys = texts_of(base, "keys");
  const std::vector<std::string> pats = texts_of(base, "pats");

  Json tables = Json::object();
  auto langs = base.find("langs");
  if (langs != base.end() && langs->is_array()) {
    for (const auto& lang : *langs) {
      if (!lang.is_array() || lang.empty() || !lang[0].is_string()) continue;
      const std::string code = lang[0].get<std::string>();
      if (code == "fr" || code.empty()) continue;  // French is the source
      const Json doc = parse_own(file(code + ".json"));
      if (!doc.is_object()) continue;  // no table: the language shows French

      auto aligned = [&](const char* member, const std::vector<std::string>& source) {
        Json out = Json::array();
        auto m = doc.find(member);
        for (const auto& s : source) {
          std::string tr;
          if (m != doc.end() && m->is_object()) {
            auto e = m->find(s);
            if (e != m->end()) tr = text_or_empty(*e);
          }
          out.push_back(std::move(tr));
        }
        return out;
      };
      tables[code] = Json{{"k", aligned("k", keys)}, {"p", aligned("p", pats)}};
    }
  }

  Json pack = std::move(base);
  pack["t"] = std::move(tables);
  return pack;
}

std::string assemble_pack_text(const std::function<std::string_view(std::string_view)>& file) {
  return assemble_pack(file).dump(-1, ' ', false, Json::error_handler_t::replace);
}

const LocalePack& locale_pack() {
  // A function-local static is built once, and other threads wait for it.
  static const LocalePack pack = locale_pack_from(assemble_pack(
      [](std::string_view name) { return embedded("i18n/" + std::string(name)); }));
  return pack;
}

}  // namespace vesk
