#pragma once
// How the web engine's own texts (GNU gettext catalogues) are made to follow
// the interface language: the environment its processes start with.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

using EnvAssignments = std::vector<std::pair<std::string, std::string>>;

// The locale gettext reads messages in when the person's own cannot be used.
inline constexpr std::string_view kUtf8Locale = "C.UTF-8";

// The variables to set for interface language `code` ("fr", "pt", …), given
// the process's locale as the C library resolved it: `messages` for
// LC_MESSAGES and `all` for LC_ALL (the "cat=value;…" form when categories
// differ). gettext ignores LANGUAGE while messages are in the "C" locale,
// which is also what a locale that is not installed resolves to; then the
// messages move to C.UTF-8. When every category is "C" (LANG unset, "C", or
// naming a locale that is not installed), LC_ALL moves: a child's setlocale
// would otherwise fail on the missing locale and leave it all "C".
EnvAssignments engine_language_env(std::string_view code, std::string_view messages, std::string_view all);

}  // namespace vesk
