#pragma once
// "gaming.json": the shortcut list, read at start-up and written whole after
// every change. A file that cannot be used in full is kept aside before
// anything of it is dropped (as "reglages.json" is), so the next save cannot
// lose the person's list.
#include <filesystem>
#include <string>
#include <string_view>

#include "games/games.h"

namespace vesk {

// A list is a few kilobytes; past these, a file is not ours.
inline constexpr std::size_t kGamesFileMaxBytes = std::size_t(4) << 20;
inline constexpr std::size_t kGamesMax = 500;

struct ParsedGames {
  Games games;
  // Not one JSON object (or array form): the defaults.
  bool readable = true;
  // Something was dropped or mended: a shortcut without a usable id or name,
  // a repeated id, an ill-typed member, an icon name not of ours.
  bool complete = true;
};

// Members in any order, or the array form ([next, list], each shortcut
// [id, name, key, url, path, web, icon, tried, icon_exe]). `next` always ends
// past every id kept, so ids are never given twice.
ParsedGames parse_games(std::string_view text);

// Two-space indent, members in their order, all nine of each shortcut.
std::string games_text(const Games& games);

struct LoadedGames {
  Games games;
  enum class Status { Ok, Missing, Partial, Unusable } status = Status::Missing;
  std::filesystem::path kept_aside;  // the copy, when one was made
};

// Never fails: a missing or unusable file gives the defaults.
LoadedGames load_games(const std::filesystem::path& file);

bool save_games_file(const std::filesystem::path& file, const Games& games);

}  // namespace vesk
