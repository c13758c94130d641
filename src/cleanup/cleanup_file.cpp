/*
 * Loads and saves the set of recorded origins, salvaging what it can from a damaged file. Parsing
 * reports whether anything was dropped, and loading turns that into a status and, when needed, a
 * copy kept aside.
 */
#include "cleanup/cleanup_file.h"

#include "cleanup/origins.h"
#include "settings/settings_file.h"
#include "util/files.h"
#include "util/json.h"

namespace vesk {

namespace fs = std::filesystem;

ParsedCleanup parse_cleanup(std::string_view text) {
  ParsedCleanup out;
  // The file is one flat array: anything nested is not ours.
  auto j = parse_json(text, 2);
  if (!j || !j->is_array()) {
    out.complete = false;
    return out;
  }
  for (const Json& e : *j) {
    // Repeats collapse in the set and do not use up the cap, but once it is full any further
    // element marks the result incomplete.
    if (out.origins.size() >= kMaxRecordedOrigins) {
      out.complete = false;
      break;
    }
    if (!e.is_string() || !is_recordable_origin(e.get_ref<const std::string&>())) {
      out.complete = false;
      // One bad element costs only itself; the rest of the array is still read.
      continue;
    }
    out.origins.insert(e.get<std::string>());
  }
  return out;
}

LoadedCleanup read_cleanup_file(const fs::path& file) {
  LoadedCleanup out;
  UserFileBytes read = read_user_file(file, kCleanupMaxBytes);
  if (!read.bytes) {
    // Otherwise the status stays at its default, Missing.
    if (read.unreadable) out.status = LoadedCleanup::Status::Unusable;
    out.kept_aside = read.kept_aside;
    return out;
  }
  const std::string* bytes = &*read.bytes;
  ParsedCleanup parsed = parse_cleanup(*bytes);
  out.origins = std::move(parsed.origins);
  if (parsed.complete) {
    out.status = LoadedCleanup::Status::Ok;
    return out;
  }
  // A valid "[]" has already returned as Ok, so an empty set here means that nothing could be
  // salvaged.
  out.status = out.origins.empty() ? LoadedCleanup::Status::Unusable : LoadedCleanup::Status::Partial;
  // An empty file (a save cut short by the older in-place writer) holds
  // nothing worth keeping.
  if (bytes->empty()) return out;
  if (auto p = keep_bad_copy(file, *bytes)) out.kept_aside = *p;
  return out;
}

std::string cleanup_text(const std::set<std::string>& origins) {
  Json list = Json::array();
  for (const std::string& o : origins) list.push_back(o);
  // The replace handler substitutes invalid UTF-8, where the default one would throw.
  return list.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<void> save_cleanup_file(const fs::path& file, const std::set<std::string>& origins) {
  return write_file_atomic(file, cleanup_text(origins));
}

}  // namespace vesk
