#pragma once
// Unicode White_Space, the one definition of "white space" used where typed
// text is read as an address: a no-break space pasted from a page must split
// words exactly like an ordinary space.
#include <string_view>

namespace vesk {

// Tab to carriage return, space, U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_white_space(char32_t code_point);

// UTF-8 text; bytes that are not valid UTF-8 count as non-space.
bool contains_white_space(std::string_view text);
std::string_view trim_white_space(std::string_view text);

}  // namespace vesk
