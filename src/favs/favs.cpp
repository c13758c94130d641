/*
 * Keeps the favourites and start page tiles in one ordered vector. Entries are found by id or by a
 * normalised address, and that address is computed on each comparison, not stored. The find
 * functions return pointers into the vector, so they must not be kept across an add, a move or a
 * drop.
 */
#include "favs/favs.h"

#include <algorithm>

#include "util/text.h"
#include "util/url/url.h"

namespace vesk {

std::string address_key(std::string_view url) {
  std::string_view u = url.substr(0, url.find('#'));
  while (u.ends_with('/')) u.remove_suffix(1);
  return ascii_lower(u);
}

std::string display_name(std::string_view name, std::string_view url) {
  std::string typed = typed_name(name, kFavNameMax);
  if (!typed.empty()) return typed;
  auto parsed = parse_url(url);
  std::string host = parsed && parsed->host ? parsed->hostname() : std::string();
  std::string_view h = host;
  if (h.starts_with("www.")) h.remove_prefix(4);
  h = h.substr(0, h.find('.'));
  if (h.empty()) return "Site";
  std::string out(h);
  if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

Favs default_favs() {
  Favs f;
  favs_add(f, "YouTube", "https://www.youtube.com/", false, true);
  favs_add(f, "Discord", "https://discord.com/app", false, true);
  favs_add(f, "GitHub", "https://github.com/", false, true);
  return f;
}

// An id of 0 is never given out: a counter at 0 starts again from 1.
std::uint32_t favs_add(Favs& favs, std::string_view name, std::string_view url, bool star, bool home) {
  std::uint32_t id = favs.next == 0 ? 1 : favs.next;
  favs.next = id + 1;
  favs.list.push_back(Fav{id, display_name(name, url), std::string(url), star, home, "", false});
  return id;
}

Fav* favs_find(Favs& favs, std::uint32_t id) {
  auto it = std::ranges::find(favs.list, id, &Fav::id);
  return it == favs.list.end() ? nullptr : &*it;
}

Fav* favs_find_by_url(Favs& favs, std::string_view url) {
  std::string key = address_key(url);
  auto it = std::ranges::find_if(favs.list, [&](const Fav& f) { return address_key(f.url) == key; });
  return it == favs.list.end() ? nullptr : &*it;
}

// `before` is looked up only after the erase, which invalidates earlier positions. An entry moved
// before itself is therefore no longer found and goes to the end.
void favs_move(Favs& favs, std::uint32_t id, std::optional<std::uint32_t> before) {
  auto it = std::ranges::find(favs.list, id, &Fav::id);
  if (it == favs.list.end()) return;
  Fav moved = std::move(*it);
  favs.list.erase(it);
  auto at = before ? std::ranges::find(favs.list, *before, &Fav::id) : favs.list.end();
  favs.list.insert(at, std::move(moved));
}

std::size_t home_count(const Favs& favs) {
  return static_cast<std::size_t>(std::ranges::count(favs.list, true, &Fav::home));
}

std::vector<std::string> drop_unused(Favs& favs) {
  std::vector<std::string> icons;
  // The predicate also collects the icon names, since the entries are gone once erase_if returns.
  std::erase_if(favs.list, [&](const Fav& f) {
    if (f.star || f.home) return false;
    if (!f.icon.empty()) icons.push_back(f.icon);
    return true;
  });
  return icons;
}

}  // namespace vesk
