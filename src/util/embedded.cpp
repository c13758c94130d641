/*
 * Finds a compiled-in file by scanning for its exact, case-sensitive name.
 */
#include "util/embedded.h"

namespace vesk {

std::string_view embedded(std::string_view name) {
  for (const auto& f : embedded_files())
    if (f.name == name) return f.bytes;
  return {};
}

}  // namespace vesk
