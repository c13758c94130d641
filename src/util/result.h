#pragma once
// Errors are values: an operation that can fail returns its result or a
// message text (a French text when the user may see it).
#include <expected>
#include <string>

namespace vesk {

template <class T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

}  // namespace vesk
