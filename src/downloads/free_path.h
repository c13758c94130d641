#pragma once
// Where a download is written. A name is taken by creating its file
// exclusively, so two downloads of the same name, started at once, never
// share a file, and nothing that was already there is ever written over.
#include <filesystem>
#include <string>

#include "util/result.h"

namespace vesk {

// The numbered form of a name: "report.pdf", n 2 → "report (2).pdf";
// without an extension nothing follows the parenthesis.
std::string numbered_name(const std::string& name, unsigned n);

// Takes the first free name among `name`, "stem (1).ext" … "stem (999).ext"
// in `folder`, then further numbers: both the file and its ".part" companion
// must be free, and the file is created empty (it holds the name until the
// download replaces it). The error is the folder's refusal, as a French
// reason of the download list.
Result<std::filesystem::path> reserve_download_path(const std::filesystem::path& folder, const std::string& name);

// Takes the ".part" file a direct download writes into, created empty and
// exclusively: "target.part", else "target.1.part", "target.2.part"…
Result<std::filesystem::path> reserve_part_path(const std::filesystem::path& target);

// Gives back a reservation that was never filled: removes `path` when it is
// still an empty regular file.
void release_reservation(const std::filesystem::path& path);

}  // namespace vesk
