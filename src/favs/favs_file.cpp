/*
 * Turns favourites JSON into a list and back, and wraps both in file reading and writing. Loading
 * passes the bytes of a size-capped read to the parser, whose two results, a list or none and a
 * completeness flag, together decide the status. Damaged input is copied aside before the loader
 * returns, so a caller that saves afterwards does not overwrite the only trace of what was
 * dropped. Saving writes the whole text again in one atomic step.
 */
#include "favs/favs_file.h"

#include <limits>
#include <set>

#include "favs/icon_files.h"
#include "settings/settings_file.h"
#include "util/files.h"
#include "util/json.h"
#include "util/text.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFavsMaxBytes = std::size_t(16) << 20;
// An id leaves room for `next` after it.
constexpr std::uint64_t kMaxId = std::numeric_limits<std::uint32_t>::max() - 1;

// Takes whole numbers from 1 to 4294967294. The range test runs on the 64-bit value before
// narrowing; otherwise 4294967297 would wrap to id 1.
std::optional<std::uint32_t> read_id(const Json& v) {
  if (!v.is_number_unsigned()) return std::nullopt;
  std::uint64_t n = v.get<std::uint64_t>();
  if (n == 0 || n > kMaxId) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

// One optional member: absent is its default; present with another type is
// dropped and noted.
template <typename T>
void optional_member(const Json& o, const char* key, T& out, bool& complete) {
  auto it = o.find(key);
  if (it == o.end()) return;
  // The branch is chosen at compile time because the other assignment would not compile: a bool
  // cannot take a std::string.
  if constexpr (std::is_same_v<T, bool>) {
    if (it->is_boolean()) return void(out = it->template get<bool>());
  } else {
    if (it->is_string()) return void(out = it->template get<std::string>());
  }
  complete = false;
}

}  // namespace

// The list is built in a local and handed over only at the end, so every early return leaves
// `favs` empty. `complete` can still be true then, so callers must test `favs` as well.
ParsedFavs parse_favs(std::string_view text) {
  ParsedFavs out;
  auto j = parse_json(text);
  if (!j || !j->is_object()) return out;
  auto list = j->find("list");
  if (list == j->end() || !list->is_array()) return out;

  Favs favs;
  std::set<std::uint32_t> ids;
  std::uint64_t next_free = 1;
  for (const Json& e : *list) {
    if (!e.is_object()) {
      out.complete = false;
      continue;
    }
    // An entry without its id, name or address makes the file unusable.
    if (!e.contains("id") || !e.contains("name") || !e.contains("url")) return out;
    auto id = read_id(e["id"]);
    // The first entry with a given id wins; later ones are dropped.
    if (!id || !e["name"].is_string() || !e["url"].is_string() || ids.contains(*id)) {
      out.complete = false;  // a broken or repeated entry is dropped alone
      continue;
    }
    Fav f{.id = *id,
          .name = to_valid_utf8(e["name"].get<std::string>()),
          .url = to_valid_utf8(e["url"].get<std::string>())};
    optional_member(e, "star", f.star, out.complete);
    optional_member(e, "home", f.home, out.complete);
    optional_member(e, "icon", f.icon, out.complete);
    optional_member(e, "tried", f.tried, out.complete);
    // An icon that is not one of our own file names is forgotten, and
    // looked for again.
    if (!f.icon.empty() && !is_icon_name(f.icon)) {
      f.icon.clear();
      f.tried = false;
      out.complete = false;
    }
    ids.insert(*id);
    // One past the highest id kept: ids 3 and 7 give 8.
    next_free = std::max<std::uint64_t>(next_free, std::uint64_t(*id) + 1);
    favs.list.push_back(std::move(f));
  }
  // Ids are never reused: `next` never falls behind an id in the list.
  auto next = j->find("next");
  // A missing or ill-typed `next` counts as 0, so the value worked out from the ids wins below.
  std::uint64_t stored = next != j->end() && next->is_number_unsigned() ? next->get<std::uint64_t>() : 0;
  if (next == j->end() || !next->is_number_unsigned() || stored > kMaxId + 1) out.complete = false;
  // With ids up to 7, a stored 5 becomes 8 and a stored 20 stays 20. A value too large for 32 bits
  // is capped at 4294967295 before the cast.
  favs.next = static_cast<std::uint32_t>(std::max(std::min(stored, kMaxId + 1), next_free));
  out.favs = std::move(favs);
  return out;
}

LoadedFavs read_favs_file(const fs::path& file) {
  LoadedFavs out;
  // Set first, so that the returns without a parsed list already carry the defaults.
  out.favs = default_favs();
  UserFileBytes read = read_user_file(file, kFavsMaxBytes);
  if (!read.bytes) {
    if (read.unreadable) out.status = LoadedFavs::Status::Unusable;
    out.kept_aside = read.kept_aside;
    return out;
  }
  const std::string* bytes = &*read.bytes;
  ParsedFavs parsed = parse_favs(*bytes);
  if (parsed.favs && parsed.complete) {
    out.favs = std::move(*parsed.favs);
    out.status = LoadedFavs::Status::Ok;
    return out;
  }
  if (parsed.favs) {
    out.favs = std::move(*parsed.favs);
    out.status = LoadedFavs::Status::Partial;
  } else {
    out.status = LoadedFavs::Status::Unusable;
  }
  // The copy is made from the raw bytes, not the parsed list, so it still holds what was dropped.
  // If no copy can be made, `kept_aside` stays empty and the status alone tells of the loss.
  if (auto p = keep_bad_copy(file, *bytes)) out.kept_aside = *p;
  return out;
}

std::string favs_text(const Favs& favs) {
  OrderedJson j = OrderedJson::object();
  j["next"] = favs.next;
  OrderedJson list = OrderedJson::array();
  for (const Fav& f : favs.list)
    list.push_back(OrderedJson{{"id", f.id}, {"name", f.name}, {"url", f.url}, {"star", f.star},
                               {"home", f.home}, {"icon", f.icon}, {"tried", f.tried}});
  j["list"] = std::move(list);
  // Invalid UTF-8 becomes the replacement character; the default handler would throw.
  return j.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

Result<void> save_favs_file(const fs::path& file, const Favs& favs) {
  return write_file_atomic(file, favs_text(favs));
}

}  // namespace vesk
