#pragma once
// The program's version: shown by the installer and the menu, written into
// backups and the installation record. The build reads it from this line
// too (CMakeLists.txt, for the Debian package): there is no other copy.
#include <string_view>

namespace vesk {

inline constexpr std::string_view kAppVersion = "3.0.0";

}  // namespace vesk
