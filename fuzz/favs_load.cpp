// Any bytes as favoris.json: reading never crashes; what is kept has unique
// ids below `next`, icon names of our own form only, and reads back the same
// after a save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "favs/favs_file.h"
#include "favs/icon_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  vesk::ParsedFavs parsed = vesk::parse_favs(input);
  if (!parsed.favs) return 0;
  std::set<std::uint32_t> ids;
  for (const vesk::Fav& f : parsed.favs->list) {
    if (f.id == 0 || f.id >= parsed.favs->next || !ids.insert(f.id).second) std::abort();
    if (!f.icon.empty() && !vesk::is_icon_name(f.icon)) std::abort();
  }
  const std::string text = vesk::favs_text(*parsed.favs);
  vesk::ParsedFavs again = vesk::parse_favs(text);
  if (!again.favs || !again.complete || vesk::favs_text(*again.favs) != text) std::abort();
  return 0;
}
