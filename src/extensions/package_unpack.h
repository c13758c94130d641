#pragma once
// Turning a package into an extension folder.
#include <filesystem>
#include <string_view>

#include "extensions/zip_extract.h"
#include "util/result.h"

namespace vesk {

namespace fs = std::filesystem;

enum class PackageSource {
  Store,  // fetched from the store: must be a CRX3 signed for the asked id
  User,   // loaded by the user on purpose: CRX3, CRX2 or a bare ZIP, unsigned
};

// Unpacks `package` into extensions_dir/target_name, where target_name is the
// id (an install) or the id + ".upd" (a staged update). The archive is built
// in target_name + ".tmp", so an install and an update of the same id never
// share a working folder, and only replaces the final folder once complete.
// On any failure nothing is left behind and an existing final folder is kept.
Result<fs::path> unpack_package(std::string_view package, const fs::path& extensions_dir,
                                std::string_view id, std::string_view target_name,
                                PackageSource source, const UnpackLimits& limits = {});

}  // namespace vesk
