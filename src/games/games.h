#pragma once
// The game shortcuts: launchers from the built-in table, programs chosen on
// disk and web sites, in the order the side column shows them. Ids come from
// `next` and are never reused while the list exists.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

struct Game {
  std::uint32_t id = 0;
  std::string name;
  std::string key;   // launcher key, or ""
  std::string url;   // web address, or ""
  std::string path;  // program path, or ""
  bool web = false;  // a launcher always opens its web page
  std::string icon;  // file name in "icones", or ""
  bool tried = false;     // an icon was looked for
  bool icon_exe = false;  // the icon came from the program
};

struct Games {
  std::uint32_t next = 1;
  std::vector<Game> list;
};

// Names typed by the user are cut to this many characters.
inline constexpr std::size_t kGameNameMax = 40;

enum class GameKind { Prog, App, Site };
// "prog" with a path; else "app" when the key names a launcher that has an
// application or a URL scheme; else "site".
GameKind game_kind(const Game& g);
std::string_view kind_name(GameKind k);

// The first-start list: Steam, Discord, Epic Games, Battle.net, Twitch and
// Roblox, ids 1 to 6.
Games default_games();

// Appends a shortcut with every field empty and returns it; its id is
// `next` (1 when `next` is 0).
Game& add_game(Games& games);

Game* find_game(Games& games, std::uint32_t id);

// Adds the launcher `key` (name and web page from the table) unless the key
// is unknown or already used. Returns the new shortcut's id.
std::optional<std::uint32_t> add_launcher(Games& games, std::string_view key);

// Adds a program: named after the file without its extension ("Jeu" when
// that is empty), cut to 40 characters.
std::uint32_t add_program(Games& games, const std::string& path);

// Adds a web site: `url` must already be a normalised address; the name
// follows the favourites' rule.
std::uint32_t add_site(Games& games, std::string_view name, const std::string& url);

// Removes the shortcut; returns its icon file name ("" for none) for the
// caller to delete.
std::optional<std::string> remove_game(Games& games, std::uint32_t id);

// Swaps the shortcut with its neighbour `dir` places away when that is inside
// the list. False when nothing moved.
bool move_game(Games& games, std::uint32_t id, std::int64_t dir);

// Trimmed and cut to 40 characters; empty keeps the old name. False when
// nothing changed.
bool rename_game(Games& games, std::uint32_t id, std::string_view name);

// A name typed by the user: invalid UTF-8 replaced, white space trimmed,
// at most 40 characters.
std::string user_game_name(std::string_view raw);

}  // namespace vesk
