// Fuzzes the package reader: header layout, CRX3 signature checks and the
// safe extraction of the archive. Extraction goes to a private temporary
// folder, emptied after each input; nothing may ever appear beside it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "extensions/crx_package.h"
#include "extensions/zip_extract.h"

namespace fs = std::filesystem;

namespace {

const fs::path& scratch() {
  static const fs::path root = [] {
    fs::path p = fs::temp_directory_path() / ("vesk-fuzz-crx-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view package(reinterpret_cast<const char*>(data), size);
  (void)vesk::verify_store_package(package, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
  auto layout = vesk::locate_zip(package);
  if (!layout) return 0;
  if (layout->zip_offset >= size) std::abort();

  const fs::path work = scratch() / "work";
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);
  (void)vesk::extract_zip(package.substr(static_cast<std::size_t>(layout->zip_offset)), work,
                          vesk::UnpackLimits{.max_entries = 64, .max_total_bytes = 1 << 20});
  // Nothing but the working folder may exist in the scratch folder.
  for (const auto& entry : fs::directory_iterator(scratch()))
    if (entry.path() != work) std::abort();
  fs::remove_all(work, ec);
  return 0;
}
