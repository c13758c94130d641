/*
 * Turns the text of a page's message into an IpcMessage and reads typed arguments out of its body.
 * The text is parsed once in decode_message; the readers then look keys up through member, so a
 * null or non-object body behaves as if every key were missing. Types are tested before a value is
 * taken, so a wrong type gives the default rather than an exception.
 */
#include "main/ipc/args.h"

#include <algorithm>

namespace vesk {

namespace {
const Json* member(const Json& body, std::string_view key) {
  if (!body.is_object()) return nullptr;
  auto it = body.find(key);
  return it == body.end() ? nullptr : &*it;
}
}  // namespace

IpcMessage decode_message(IpcMessage::Kind kind, std::optional<std::uint32_t> source,
                          std::string_view text) {
  IpcMessage m;
  m.kind = kind;
  m.source = source;
  m.body = parse_json(text).value_or(Json());
  m.name = text_arg(m.body, kind == IpcMessage::Kind::Shell ? "cmd" : "t");
  return m;
}

std::string text_arg(const Json& body, std::string_view key) {
  const Json* v = member(body, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::uint32_t id_arg(const Json& body, std::string_view key) {
  const Json* v = member(body, key);
  if (!v) return 0;
  // The cast drops the high bits: 4294967297 reads as 1.
  if (v->is_number_unsigned()) return static_cast<std::uint32_t>(v->get<std::uint64_t>());
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0)
    return static_cast<std::uint32_t>(v->get<std::int64_t>());
  return 0;
}

std::optional<bool> flag_arg(const Json& body, std::string_view key) {
  const Json* v = member(body, key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<std::uint64_t> uint_arg(const Json& body, std::string_view key, std::uint64_t lo,
                                      std::uint64_t hi) {
  const Json* v = member(body, key);
  if (!v) return std::nullopt;
  std::uint64_t n;
  // A number built in code may be stored as signed even when positive, so both forms are accepted;
  // 3.0 is a float and gives none.
  if (v->is_number_unsigned()) n = v->get<std::uint64_t>();
  else if (v->is_number_integer() && v->get<std::int64_t>() >= 0) n = static_cast<std::uint64_t>(v->get<std::int64_t>());
  else return std::nullopt;
  return std::clamp(n, lo, hi);
}

}  // namespace vesk
