#pragma once
// The localisation pack: the French texts of the interface (the keys), the
// patterns over French texts that carry variable parts, and one table of
// translations per language other than French. French is the source: a text
// with no translation, or an empty one, is shown in French.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "util/json.h"

namespace vesk {

struct LocaleTable {
  std::vector<std::string> k;  // translation of keys[i]; "" = none
  std::vector<std::string> p;  // template of pats[i], {1}, {2}… = capture groups
};

struct LocalePack {
  std::vector<std::pair<std::string, std::string>> langs;  // (code, name), display order
  std::vector<std::string> keys;
  std::vector<std::string> pats;
  std::unordered_map<std::string, std::size_t> key_index;  // French text → index in keys
  std::unordered_map<std::string, LocaleTable> tables;     // code → table; none for "fr"
};

// Reads a pack text ({langs, keys, pats, t: {code: {k, p}}}). Never fails: an
// unreadable text gives French alone, odd members give empty texts.
LocalePack parse_locale_pack(std::string_view pack_text);
// The same from a parsed pack.
LocalePack locale_pack_from(const Json& pack);

// The pack is kept as one readable file of French texts ("i18n/pack.json":
// langs, keys, pats) and one file per language ("i18n/<code>.json": {"k":
// {French: translation}, "p": {pattern: template}}), so that a translator
// works on one language at a time and sees the French beside every line.
// This joins them into the pack text, with each table aligned on the keys;
// an entry a language file lacks becomes "" (shown in French). `file` gives
// the bytes of a file by name, empty when there is none.
Json assemble_pack(const std::function<std::string_view(std::string_view)>& file);
std::string assemble_pack_text(const std::function<std::string_view(std::string_view)>& file);

// The program's pack, built from the embedded files on first use (the first
// caller builds it, concurrent callers wait) and read-only afterwards.
const LocalePack& locale_pack();

}  // namespace vesk
