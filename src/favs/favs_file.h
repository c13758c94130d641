#pragma once
// "favoris.json": the favourites list on disk.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "favs/favs.h"
#include "util/result.h"

namespace vesk {

struct LoadedFavs {
  Favs favs;
  enum class Status {
    Ok,        // read in full
    Missing,   // no file: the defaults
    Partial,   // some entries or members were dropped; the file was kept aside
    Unusable,  // nothing usable: the defaults; the file was kept aside
  } status = Status::Missing;
  std::filesystem::path kept_aside;
};

struct ParsedFavs {
  std::optional<Favs> favs;  // none: the text counts as no file at all
  bool complete = true;      // false: entries or members were dropped
};

// The text of a favoris.json: an entry without its id, name or address
// makes the whole text unusable; a broken or repeated entry is dropped alone;
// `next` never falls behind an id of the list.
ParsedFavs parse_favs(std::string_view text);

// Never fails. A file that cannot be used whole is kept aside (as the
// settings file is) before anything replaces it.
LoadedFavs read_favs_file(const std::filesystem::path& file);

// The file's exact text: {next, list}, each entry's members in their fixed
// order, two spaces of indent.
std::string favs_text(const Favs& favs);

Result<void> save_favs_file(const std::filesystem::path& file, const Favs& favs);

}  // namespace vesk
