#pragma once
// Reading manifests and message files from an extension folder. Both are
// outside input: read through the strict JSON reader after removing leading
// byte-order marks and the comments Chrome tolerates.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace vesk {

namespace fs = std::filesystem;

inline constexpr std::size_t kMaxManifestBytes = std::size_t(8) << 20;

std::optional<Json> parse_manifest_text(std::string_view text);
std::optional<Json> read_manifest(const fs::path& file);

// "__MSG_" + key + "__", at least 8 characters.
bool is_message_reference(std::string_view text);

// The localised text of a message reference, looked up in
// folder/_locales/<language>/messages.json for each language in order (keys
// compared in lower case). Nothing when `text` is not a reference or no
// language defines it. Language names that could leave the folder are skipped.
std::optional<std::string> resolve_message(const fs::path& folder, std::string_view text,
                                           std::span<const std::string> languages);

// The manifest's "default_locale" when it is a text, else "en".
std::string default_locale_of(const Json& manifest);

// The order an extension's messages are looked up in: the interface
// language, then the regional folder extensions use for it when it has one
// ("pt_BR" for "pt", "zh_CN" for "zh"), the manifest's default locale,
// then "en".
std::vector<std::string> message_languages(const Json& manifest, std::string_view interface_language);

// A text member of an object, or nothing.
std::optional<std::string> text_member(const Json& object, const char* key);
// The same, "" when there is none.
inline std::string text_of(const Json& object, const char* key) { return text_member(object, key).value_or(""); }

}  // namespace vesk
