#pragma once
// JSON for messages and files. Everything that comes from a page, a file or
// the network is read with parse_json: duplicate keys are refused, nesting is
// limited, and no input can make it throw. Secrets never pass through here.
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace vesk {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

inline constexpr int kMaxJsonDepth = 64;

std::optional<Json> parse_json(std::string_view text, int max_depth = kMaxJsonDepth);

// Serialises for a <script> element or a script call: "</" never appears.
std::string json_for_script(const Json& value);
std::string json_for_script(const OrderedJson& value);

}  // namespace vesk
