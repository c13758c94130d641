#pragma once
// The page a tab shows when its page could not be loaded, in the interface
// language and the current look.
#include <string>
#include <string_view>

#include "platform/types.h"
#include "settings/palette.h"

namespace vesk {

// The heading and the explanation for a failure (French pack keys).
struct ErrorWords {
  std::string_view title;
  std::string_view text;
  std::string_view warning;  // "" unless the connection itself is in doubt
};
ErrorWords error_words(const LoadFailure& failure);

// The whole document. `token` is what the certificate page's buttons send
// back (ignored on the other pages); the address is outside input and is
// shown as text only.
// Gives an error page already shown the colours of a new look.
std::string error_page_look_script(const Palette& palette);

std::string error_page_html(const LoadFailure& failure, const Palette& palette, std::string_view lang,
                            std::string_view token);

}  // namespace vesk
