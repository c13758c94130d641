#pragma once
// Messages from pages, decoded, and the lenient argument readers: a missing
// or ill-typed argument takes its default instead of failing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.h"

namespace vesk {

struct IpcMessage {
  enum class Kind { Shell, Page, Popup };
  Kind kind = Kind::Shell;
  std::optional<std::uint32_t> source;  // tab or popup id
  Json body;                            // null when the text was not JSON
  std::string name;                     // "cmd" (shell) or "t" (page, popup)
};

IpcMessage decode_message(IpcMessage::Kind kind, std::optional<std::uint32_t> source,
                          std::string_view text);

// The string value, or "".
std::string text_arg(const Json& body, std::string_view key);
// A non-negative integer's low 32 bits, or 0 (which names no item).
std::uint32_t id_arg(const Json& body, std::string_view key);
// Only true and false count.
std::optional<bool> flag_arg(const Json& body, std::string_view key);
// A non-negative integer clamped to [lo, hi]; none for anything else.
std::optional<std::uint64_t> uint_arg(const Json& body, std::string_view key, std::uint64_t lo,
                                      std::uint64_t hi);

}  // namespace vesk
