#pragma once
// Text helpers for reading manifests and message files.
#include <string>
#include <string_view>

namespace vesk {

// Removes every leading byte-order mark (U+FEFF in UTF-8).
std::string_view strip_leading_boms(std::string_view text);

// Manifests and message files may carry // and /* */ comments, which Chrome
// accepts; they are blanked out (outside strings) so the strict JSON reader
// can read the rest. An unterminated block comment is left for the reader to
// refuse.
std::string blank_json_comments(std::string_view text);

}  // namespace vesk
