#pragma once
// Reads the web-platform-tests JSON tables. They were written for
// JavaScript strings, so a few inputs carry lone UTF-16 surrogates; a script
// hands those to the URL parser as U+FFFD, and so does this reader.
#include <optional>
#include <string>

#include "util/files.h"
#include "util/json.h"

namespace vesk::testing {

inline bool is_surrogate_escape(const std::string& s, std::size_t i, char lo, char hi) {
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return false;
  char d = static_cast<char>(s[i + 2] | 0x20);
  char e = static_cast<char>(s[i + 3] | 0x20);
  return d == 'd' && e >= lo && e <= hi;
}

inline std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += "\\\\";
      ++i;
      continue;
    }
    if (is_surrogate_escape(text, i, '8', 'b')) {
      if (is_surrogate_escape(text, i + 6, 'c', 'f')) {
        out.append(text, i, 12);
        i += 11;
      } else {
        out += "\\uFFFD";
        i += 5;
      }
      continue;
    }
    if (is_surrogate_escape(text, i, 'c', 'f')) {
      out += "\\uFFFD";
      i += 5;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

inline std::optional<Json> read_wpt_table(const std::string& path) {
  auto text = read_file(path);
  if (!text) return std::nullopt;
  return parse_json(replace_lone_surrogates(*text));
}

}  // namespace vesk::testing
