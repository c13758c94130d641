/*
 * Reads the shortcut list from JSON in either of two layouts, writes it back in one, and loads or
 * saves the file. The array layout is first turned into the object layout, so a single reader
 * checks every shortcut. One `complete` flag is passed down through the parse, and any drop or
 * repair clears it. The loader then uses it to decide whether to copy the original bytes aside
 * before returning.
 */
#include "games/games_file.h"

#include <limits>
#include <set>

#include "favs/icon_files.h"
#include "settings/settings_file.h"
#include "util/files.h"
#include "util/json.h"

namespace vesk {

namespace {

namespace fs = std::filesystem;

// Ids go up to one below the largest, so `next` always fits after them.
constexpr std::uint64_t kMaxId = std::numeric_limits<std::uint32_t>::max() - 1;
// The order is the array layout itself: position i of a shortcut's array is read as member i, so
// reordering these names would misread existing files.
constexpr const char* kFields[] = {"id", "name", "key", "url", "path", "web", "icon", "tried", "icon_exe"};

// One shortcut's members as an object, whatever form the file used.
std::optional<Json> as_object(const Json& item) {
  if (item.is_object()) return item;
  // Shorter arrays are accepted: [7, "Chess"] becomes an object with just an id and a name, and
  // the rest keep their defaults. More than nine items is refused.
  if (!item.is_array() || item.size() > std::size(kFields)) return std::nullopt;
  Json o = Json::object();
  for (std::size_t i = 0; i < item.size(); ++i) o[kFields[i]] = item[i];
  return o;
}

// Copies members of the expected type. An absent member leaves the default untouched; an ill-typed
// one does too, but clears `complete`. It holds references, so the object must outlive it.
struct Reader {
  const Json& o;
  bool& complete;
  void text(const char* key, std::string& out) {
    if (!o.contains(key)) return;
    if (o[key].is_string()) out = o[key].get<std::string>();
    else complete = false;
  }
  void flag(const char* key, bool& out) {
    if (!o.contains(key)) return;
    if (o[key].is_boolean()) out = o[key].get<bool>();
    else complete = false;
  }
};

// No value means the shortcut is dropped, and the caller then clears `complete`. Repairs to a
// shortcut that is kept clear it here.
std::optional<Game> read_game(const Json& item, bool& complete) {
  auto o = as_object(item);
  if (!o || !o->contains("id") || !(*o)["id"].is_number_unsigned() || !o->contains("name") ||
      !(*o)["name"].is_string())
    return std::nullopt;
  std::uint64_t id = (*o)["id"].get<std::uint64_t>();
  if (id == 0 || id > kMaxId) return std::nullopt;
  Game g;
  g.id = static_cast<std::uint32_t>(id);
  Reader r{*o, complete};
  r.text("name", g.name);
  r.text("key", g.key);
  r.text("url", g.url);
  r.text("path", g.path);
  r.flag("web", g.web);
  r.text("icon", g.icon);
  r.flag("tried", g.tried);
  r.flag("icon_exe", g.icon_exe);
  // Only names set by the program or cut when typed are kept whole.
  if (std::string cut = user_game_name(g.name); cut != g.name) {
    g.name = cut.empty() ? "Jeu" : cut;
    complete = false;
  }
  // The icon name comes back from a file a restore may supply: it must be
  // one of ours before it names a file.
  if (!g.icon.empty() && !is_icon_name(g.icon)) {
    g.icon.clear();
    g.icon_exe = false;
    complete = false;
  }
  return g;
}

}  // namespace

ParsedGames parse_games(std::string_view text) {
  ParsedGames out;
  auto parsed = parse_json(text);
  const Json* next = nullptr;
  const Json* list = nullptr;
  if (parsed && parsed->is_object()) {
    // These pointers look into `parsed`, which must stay alive and unchanged until the loop ends.
    if (parsed->contains("next")) next = &(*parsed)["next"];
    if (parsed->contains("list")) list = &(*parsed)["list"];
  } else if (parsed && parsed->is_array() && parsed->size() == 2) {
    next = &(*parsed)[0];
    list = &(*parsed)[1];
  } else {
    out.readable = out.complete = false;
    out.games = default_games();
    return out;
  }
  Games& g = out.games;
  g.next = 1;
  // The limit is 4294967295, the largest value the cast can hold. A missing `next` is not counted
  // as damage; an ill-typed or larger one is.
  if (next && next->is_number_unsigned() && next->get<std::uint64_t>() <= kMaxId + 1)
    g.next = static_cast<std::uint32_t>(next->get<std::uint64_t>());
  else if (next)
    out.complete = false;
  if (!list || !list->is_array()) {
    out.complete = false;
  } else {
    std::set<std::uint32_t> ids;
    for (const Json& item : *list) {
      // Tested before reading an item, so exactly 500 pass without a mark and a 501st ends the
      // loop.
      if (g.list.size() == kGamesMax) {
        out.complete = false;
        break;
      }
      auto game = read_game(item, out.complete);
      // insert() reports false for an id already seen, so the first shortcut with that id is the
      // one kept.
      if (!game || !ids.insert(game->id).second) {
        out.complete = false;
        continue;
      }
      // A stored 3 with an id 7 in the list gives 8. The sum cannot wrap, since read_game refuses
      // ids above 4294967294.
      g.next = std::max<std::uint32_t>(g.next, game->id + 1);
      g.list.push_back(std::move(*game));
    }
  }
  // Reached with 0 when the file stored 0 and no shortcut was kept.
  if (g.next == 0) g.next = 1;
  return out;
}

std::string games_text(const Games& games) {
  OrderedJson j = OrderedJson::object();
  j["next"] = games.next;
  OrderedJson list = OrderedJson::array();
  for (const Game& g : games.list) {
    OrderedJson o = OrderedJson::object();
    o["id"] = g.id;
    o["name"] = g.name;
    o["key"] = g.key;
    o["url"] = g.url;
    o["path"] = g.path;
    o["web"] = g.web;
    o["icon"] = g.icon;
    o["tried"] = g.tried;
    o["icon_exe"] = g.icon_exe;
    list.push_back(std::move(o));
  }
  j["list"] = std::move(list);
  // A path from the disk need not be UTF-8: replaced rather than thrown on.
  return j.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

LoadedGames load_games(const fs::path& file) {
  LoadedGames out;
  UserFileBytes read = read_user_file(file, kGamesFileMaxBytes);
  if (!read.bytes) {
    // Otherwise the status keeps its initial Missing; both cases get the defaults.
    if (read.unreadable) out.status = LoadedGames::Status::Unusable;
    out.games = default_games();
    out.kept_aside = read.kept_aside;
    return out;
  }
  const std::string* bytes = &*read.bytes;
  ParsedGames parsed = parse_games(*bytes);
  out.games = std::move(parsed.games);
  // Enough by itself, because unreadable text clears `complete` too.
  if (parsed.complete) {
    out.status = LoadedGames::Status::Ok;
    return out;
  }
  out.status = parsed.readable ? LoadedGames::Status::Partial : LoadedGames::Status::Unusable;
  if (auto p = keep_bad_copy(file, *bytes)) out.kept_aside = *p;
  return out;
}

bool save_games_file(const fs::path& file, const Games& games) {
  return write_file_atomic(file, games_text(games)).has_value();
}

}  // namespace vesk
