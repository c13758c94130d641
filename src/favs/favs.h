#pragma once
// The favourites list: one list holds the starred pages (the panel's
// favourites) and the start page's tiles. An entry is starred, a tile, or
// both; one that is neither is dropped at the next save.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

struct Fav {
  std::uint32_t id = 0;
  std::string name;
  std::string url;
  bool star = false;
  bool home = false;
  std::string icon;  // file name in "icones", "" for none
  bool tried = false;
};

struct Favs {
  std::uint32_t next = 1;
  std::vector<Fav> list;  // display order: tile order and panel order
};

// Tiles the start page holds at most.
inline constexpr std::size_t kHomeMax = 24;
// Names the program sets are cut to this many characters.
inline constexpr std::size_t kFavNameMax = 60;

// What compares two addresses, and a tab's address with an entry: cut at the
// first '#', trailing '/' removed, lower case.
std::string address_key(std::string_view url);

// The trimmed name (first 60 characters), or a name from the host:
// "https://www.example.com/a" gives "Example"; no host gives "Site".
std::string display_name(std::string_view name, std::string_view url);

// The first-start list: YouTube, Discord's web application and GitHub as tiles.
Favs default_favs();

// Appends an entry and returns its id; ids come from `next` and are never reused.
std::uint32_t favs_add(Favs& favs, std::string_view name, std::string_view url, bool star, bool home);

Fav* favs_find(Favs& favs, std::uint32_t id);
Fav* favs_find_by_url(Favs& favs, std::string_view url);

// Moves entry `id` before entry `before`; at the end when `before` is none or
// names no entry. Nothing happens when `id` names no entry.
void favs_move(Favs& favs, std::uint32_t id, std::optional<std::uint32_t> before);

std::size_t home_count(const Favs& favs);

// Drops the entries neither starred nor on the start page; returns the icon
// file names they had, for the caller to delete.
std::vector<std::string> drop_unused(Favs& favs);

}  // namespace vesk
