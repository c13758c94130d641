/*
 * Prepares the text of manifests and message files for a strict JSON reader, by dropping leading
 * byte-order marks and blanking comments.
 */
#include "extensions/text_util.h"

namespace vesk {

std::string_view strip_leading_boms(std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  return text;
}

// Comments become spaces and newlines stay, so the length, the line numbers and the offsets in a
// parse error still match the original text.
std::string blank_json_comments(std::string_view text) {
  std::string out(text);
  bool in_string = false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    char c = out[i];
    if (in_string) {
      if (c == '\\') ++i;  // the escaped character cannot end the string
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
      std::size_t close = out.find("*/", i + 2);
      if (close == std::string::npos) break;  // left in place: the reader refuses it
      for (std::size_t k = i; k < close + 2; ++k)
        if (out[k] != '\n') out[k] = ' ';
      i = close + 1;
    }
  }
  return out;
}

}  // namespace vesk
