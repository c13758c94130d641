// Fuzzes the manifest side: reading (byte-order marks, comments), the
// site-access rewrite and its restore, the detail object and the listing.
// The first input byte picks the allowed sites; the rest is the manifest.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "extensions/details.h"
#include "extensions/installed.h"
#include "extensions/manifest.h"
#include "extensions/site_access.h"
#include "util/files.h"

namespace fs = std::filesystem;

namespace {

const fs::path& scratch() {
  static const fs::path root = [] {
    fs::path p = fs::temp_directory_path() / ("vesk-fuzz-manifest-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  const std::string manifest(reinterpret_cast<const char*>(data + 1), size - 1);

  std::optional<vesk::Json> parsed = vesk::parse_manifest_text(manifest);
  const std::vector<std::string> allowed_sets[] = {{}, {"example.com"}, {"example.com", "b.org"}};
  const auto& allowed = allowed_sets[pick % 3];
  if (parsed && parsed->is_object()) {
    for (const auto& [key, value] : parsed->items()) (void)vesk::restrict_patterns(value, allowed, pick & 4);
  }

  const fs::path ext = scratch() / "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
  std::error_code ec;
  fs::remove_all(ext, ec);
  fs::create_directories(ext);
  if (!vesk::write_file_atomic(ext / "manifest.json", manifest)) return 0;

  auto restricted = vesk::apply_site_access(ext, allowed);
  if (restricted) {
    // The rewritten manifest is always readable, and the original is kept.
    auto rewritten = vesk::read_manifest(ext / "manifest.json");
    if (!rewritten || !rewritten->is_object()) std::abort();
    if (vesk::read_file(ext / "manifest.orig.json") != manifest) std::abort();
  }
  (void)vesk::extension_details(ext, "fr", allowed);
  (void)vesk::list_installed(scratch(), "fr");
  if (!vesk::apply_site_access(ext, std::nullopt)) std::abort();
  // Back to all sites: the manifest is exactly what was installed.
  if (vesk::read_file(ext / "manifest.json") != manifest) std::abort();
  if (fs::exists(ext / "manifest.orig.json")) std::abort();
  fs::remove_all(ext, ec);
  return 0;
}
