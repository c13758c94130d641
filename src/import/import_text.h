#pragma once
// The bytes of a file to import, as UTF-8 text.
#include <cstddef>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vesk {

// Larger files are refused before they are read: no export of saved logins
// comes near it.
inline constexpr std::size_t kImportMaxBytes = 20971520;  // 20 MiB

// The file's bytes as UTF-8 text: UTF-8 with or without a byte-order mark,
// UTF-16 LE (FF FE) or BE (FE FF) with its mark; leading U+FEFF removed.
// Anything else that is not valid UTF-8 (Windows-1252, say), a UTF-16 file
// cut in the middle of a character, or text holding NUL characters (UTF-16
// without its mark) is refused with the text for the person: a password is
// never imported from a guessed encoding.
Result<std::string> decode_import_bytes(std::string_view bytes);

// True when the bytes are valid UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace vesk
