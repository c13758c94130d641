/*
 * Edits the shortcut list in memory; nothing here touches the disk. Each kind of shortcut is added
 * through one function that hands out the id, and the other operations look their shortcut up by
 * that id. A shortcut's kind is not stored but worked out from its path and launcher key.
 */
#include "games/games.h"

#include <algorithm>
#include <filesystem>

#include "favs/favs.h"
#include "games/launchers.h"
#include "util/text.h"

namespace vesk {

namespace {

constexpr std::string_view kDefaultKeys[] = {"steam", "discord", "epic", "battlenet", "twitch", "roblox"};

}  // namespace

GameKind game_kind(const Game& g) {
  // The path is tested first, so a shortcut with both a path and a launcher key counts as a
  // program.
  if (!g.path.empty()) return GameKind::Prog;
  const Launcher* l = find_launcher(g.key);
  if (l && (has_application(*l) || !l->scheme.empty())) return GameKind::App;
  return GameKind::Site;
}

std::string_view kind_name(GameKind k) {
  switch (k) {
    case GameKind::Prog: return "prog";
    case GameKind::App: return "app";
    case GameKind::Site: break;
  }
  return "site";
}

Games default_games() {
  Games g;
  for (std::string_view key : kDefaultKeys) add_launcher(g, key);
  return g;
}

// The reference points into the vector, so it is good only until the list next grows or loses an
// entry.
Game& add_game(Games& games) {
  std::uint32_t id = games.next == 0 ? 1 : games.next;
  // Only a list that has used up every id wraps; it still never gives one
  // that is in use.
  while (find_game(games, id)) id = id == UINT32_MAX ? 1 : id + 1;
  // After id 4294967295 this wraps to 0, which the next call reads as 1.
  games.next = id + 1;
  Game& g = games.list.emplace_back();
  g.id = id;
  return g;
}

Game* find_game(Games& games, std::uint32_t id) {
  auto it = std::ranges::find(games.list, id, &Game::id);
  return it == games.list.end() ? nullptr : &*it;
}

std::optional<std::uint32_t> add_launcher(Games& games, std::string_view key) {
  const Launcher* l = find_launcher(key);
  // An unknown key and one already in the list give the same empty result.
  if (!l || std::ranges::any_of(games.list, [&](const Game& g) { return g.key == key; })) return std::nullopt;
  Game& g = add_game(games);
  g.name = l->name;
  g.key = l->key;
  g.url = l->web_page;
  return g.id;
}

std::uint32_t add_program(Games& games, const std::string& path) {
  // stem() drops only the last extension: "/opt/chess.bin" gives "chess", "a.tar.gz" gives
  // "a.tar".
  std::string name = user_game_name(std::filesystem::path(path).stem().string());
  Game& g = add_game(games);
  g.name = name.empty() ? "Jeu" : name;
  g.path = path;
  return g.id;
}

std::uint32_t add_site(Games& games, std::string_view name, const std::string& url) {
  std::string shown = user_game_name(display_name(name, url));
  Game& g = add_game(games);
  g.name = shown.empty() ? "Site" : shown;
  g.url = url;
  g.web = true;
  return g.id;
}

std::optional<std::string> remove_game(Games& games, std::uint32_t id) {
  auto it = std::ranges::find(games.list, id, &Game::id);
  if (it == games.list.end()) return std::nullopt;
  // Copied before the erase, which invalidates the iterator.
  std::string icon = it->icon;
  games.list.erase(it);
  return icon;
}

bool move_game(Games& games, std::uint32_t id, std::int64_t dir) {
  auto it = std::ranges::find(games.list, id, &Game::id);
  if (it == games.list.end() || dir == 0) return false;
  auto index = static_cast<std::int64_t>(it - games.list.begin());
  auto size = static_cast<std::int64_t>(games.list.size());
  // Compared without overflow: dir may be any integer a page sends.
  if ((dir > 0 && dir >= size - index) || (dir < 0 && dir < -index)) return false;
  // A swap, not a shift: entries between the two places stay where they are.
  std::swap(games.list[static_cast<std::size_t>(index)], games.list[static_cast<std::size_t>(index + dir)]);
  return true;
}

bool rename_game(Games& games, std::uint32_t id, std::string_view name) {
  Game* g = find_game(games, id);
  std::string cut = user_game_name(name);
  if (!g || cut.empty() || g->name == cut) return false;
  g->name = std::move(cut);
  return true;
}

std::string user_game_name(std::string_view raw) {
  return typed_name(raw, kGameNameMax);
}

}  // namespace vesk
