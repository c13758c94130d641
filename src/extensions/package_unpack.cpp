/*
 * Checks a package, extracts it into a working folder and moves that folder into place. Names,
 * signature and archive position are checked before anything is written to disk. Once extraction
 * has begun, each failure path removes the working folder, and the target is touched only by the
 * last step, replace_folder.
 */
#include "extensions/package_unpack.h"

#include <system_error>

#include "extensions/crx_package.h"
#include "extensions/ext_folders.h"
#include "extensions/extension_id.h"

namespace vesk {

Result<fs::path> unpack_package(std::string_view package, const fs::path& extensions_dir,
                                std::string_view id, std::string_view target_name,
                                PackageSource source, const UnpackLimits& limits) {
  // Both names become paths: only an id, or an id with the update suffix.
  if (!is_extension_id(id)) return fail("ID invalide");
  if (target_name != id && target_name != std::string(id) + ".upd") return fail("ID invalide");

  // A User package skips the signature check, but locate_zip must still find an archive in it.
  if (source == PackageSource::Store) {
    if (auto verified = verify_store_package(package, id); !verified) return fail(verified.error());
  }
  auto layout = locate_zip(package);
  if (!layout) return fail(layout.error());

  const fs::path work = extensions_dir / (std::string(target_name) + ".tmp");
  std::error_code ec;
  // Leftovers of an interrupted run go first, or their files would mix with the new ones.
  // create_directories resets `ec`, so the test below sees only its own result.
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);
  if (ec) return fail(ec.message());

  auto extracted =
      extract_zip(package.substr(static_cast<std::size_t>(layout->zip_offset)), work, limits);
  if (!extracted) {
    fs::remove_all(work, ec);
    return fail(extracted.error());
  }
  // symlink_status does not follow links, so a manifest.json that is a link counts as missing, and
  // so does one deeper in the archive.
  if (!fs::is_regular_file(fs::symlink_status(work / "manifest.json", ec))) {
    fs::remove_all(work, ec);
    return fail("manifest.json manquant");
  }
  const fs::path target = extensions_dir / std::string(target_name);
  if (auto replaced = replace_folder(work, target); !replaced) {
    fs::remove_all(work, ec);
    return fail(replaced.error());
  }
  return target;
}

}  // namespace vesk
