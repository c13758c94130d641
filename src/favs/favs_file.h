#pragma once
// "favoris.json": the favourites list on disk.
#include <filesystem>
#include <string>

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

// Never fails. A file that cannot be used whole is kept aside (as the
// settings file is) before anything replaces it.
LoadedFavs read_favs_file(const std::filesystem::path& file);

// The file's exact text: {next, list}, each entry's members in their fixed
// order, two spaces of indent.
std::string favs_text(const Favs& favs);

Result<void> save_favs_file(const std::filesystem::path& file, const Favs& favs);

}  // namespace vesk
