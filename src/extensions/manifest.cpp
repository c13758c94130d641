/*
 * Reads JSON manifests and message files, and resolves localised names through them. Both kinds of
 * file go through read_manifest, hence the same size limit and the same tolerance for byte-order
 * marks and comments. resolve_message walks a list of languages, normally built by
 * message_languages, and stops at the first that gives a text.
 */
#include "extensions/manifest.h"

#include "extensions/text_util.h"
#include "util/files.h"
#include "util/text.h"

namespace vesk {

namespace {

// Locale folder names are like "en", "pt_BR", "zh-CN"; anything else could
// name a path outside _locales.
bool is_plain_language(std::string_view language) {
  if (language.empty() || language.size() > 32) return false;
  for (char c : language) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<Json> parse_manifest_text(std::string_view text) {
  return parse_json(blank_json_comments(strip_leading_boms(text)));
}

std::optional<Json> read_manifest(const fs::path& file) {
  auto text = read_file(file, kMaxManifestBytes);
  if (!text) return std::nullopt;
  return parse_manifest_text(*text);
}

bool is_message_reference(std::string_view text) {
  // The length test stops the two markers from overlapping: "__MSG__" has 7 characters and passes
  // both other tests, and would make the size() - 8 in resolve_message wrap around.
  return text.size() >= 8 && text.starts_with("__MSG_") && text.ends_with("__");
}

std::optional<std::string> resolve_message(const fs::path& folder, std::string_view text,
                                           std::span<const std::string> languages) {
  if (!is_message_reference(text)) return std::nullopt;
  // Drops the 6 characters of "__MSG_" and the 2 of "__": "__MSG_appName__" has 15, so 7 are kept
  // from position 6, giving "appname".
  std::string key = ascii_lower(text.substr(6, text.size() - 8));
  for (const std::string& language : languages) {
    if (!is_plain_language(language)) continue;
    // A language without a readable file is no error; the next one is tried.
    auto messages = read_manifest(folder / "_locales" / language / "messages.json");
    if (!messages || !messages->is_object()) continue;
    for (const auto& [name, value] : messages->items()) {
      if (ascii_lower(name) != key) continue;
      if (value.is_object()) {
        if (auto message = text_member(value, "message")) return message;
      }
      // Leaves just the member loop: if this entry had no usable "message", the next language
      // still gets its turn.
      break;  // only the first member with that name counts
    }
  }
  return std::nullopt;
}

std::string default_locale_of(const Json& manifest) {
  return text_member(manifest, "default_locale").value_or("en");
}

std::vector<std::string> message_languages(const Json& manifest, std::string_view interface_language) {
  // For "pt" with a default locale of "es" the order is pt, pt_BR, es, en. Repeats are possible
  // and do not change the result, since the first hit wins.
  std::vector<std::string> out{std::string(interface_language)};
  if (interface_language == "pt") out.push_back("pt_BR");
  if (interface_language == "zh") out.push_back("zh_CN");
  out.push_back(default_locale_of(manifest));
  out.push_back("en");
  return out;
}

std::optional<std::string> text_member(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace vesk
