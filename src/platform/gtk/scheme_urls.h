#pragma once
// WebKit cannot serve the http scheme, so the program's own pages live under
// a private scheme inside the engine. The core keeps http://vesk.localhost/
// everywhere; this is the one place where the two forms meet.
#include <string>
#include <string_view>

namespace vesk::gtk {

inline constexpr std::string_view kEngineScheme = "vesk-app";

// http://vesk.localhost/… -> vesk-app://vesk.localhost/…; other URLs unchanged.
std::string to_engine_url(std::string_view core_url);
// vesk-app://vesk.localhost/… -> http://vesk.localhost/…; other URLs unchanged.
std::string to_core_url(std::string_view engine_url);

}  // namespace vesk::gtk
