#pragma once
// Extension ids: 32 letters "a" to "p", the store's spelling of the 16 hex
// digits of a 128-bit hash. Ids name folders in the extensions folder, so
// every id that comes from outside is checked here before it becomes a path.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vesk {

inline constexpr std::size_t kExtensionIdLength = 32;

// Exactly 32 characters, each from "a" to "p".
bool is_extension_id(std::string_view text);

// The first maximal run of ASCII letters and digits in `text` that is an id:
// works on a bare id and on a pasted store link (the id is the last segment).
std::optional<std::string> parse_extension_id(std::string_view text);

// 16 bytes written as 32 letters, high half of each byte first.
std::string extension_id_from_bytes(std::span<const std::uint8_t, 16> bytes);

// The id an unpacked folder gets: the first 16 bytes of the SHA-256 of its
// path (as UTF-8 text), so the same folder always gets the same id.
std::string extension_id_for_path(std::string_view path_utf8);

}  // namespace vesk
