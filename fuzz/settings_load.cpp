// Any bytes as reglages.json: loading never crashes, whatever was kept reads
// back unchanged after a save, and everything built from the settings (the
// palette, the start page's look, the panel's values) is built without fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "settings/look_snapshot.h"
#include "settings/palette.h"
#include "settings/settings_file.h"
#include "util/files.h"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
  static const fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "vesk-fuzz-settings-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    fs::path p = tmpl;
    // Look files that a loaded name may point at.
    (void)vesk::write_file_atomic(p / "fond-1.png", "x");
    (void)vesk::write_file_atomic(p / "logo-1.png", "x");
    return p;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  vesk::ParsedSettings parsed = vesk::parse_settings(input);
  const std::string text = vesk::settings_text(parsed.settings);
  vesk::ParsedSettings again = vesk::parse_settings(text);
  if (!again.complete || !(again.settings == parsed.settings)) std::abort();
  if (vesk::settings_text(again.settings) != text) std::abort();

  (void)vesk::palette_of(parsed.settings);
  (void)vesk::json_for_script(vesk::start_look_json(parsed.settings));
  (void)vesk::json_for_script(vesk::appearance_snapshot_json(parsed.settings));
  (void)vesk::json_for_script(vesk::look_vars_json(parsed.settings));

  // The whole file path: reading, keeping a faulty file aside, confining
  // look names to the folder.
  const fs::path file = folder() / "reglages.json";
  if (!vesk::write_file_atomic(file, input)) return 0;
  vesk::LoadedSettings loaded = vesk::read_settings_file(file, folder());
  for (const std::string* name : {&loaded.settings.bg_image, &loaded.settings.logo_image})
    if (!name->empty() && *name != "fond-1.png" && *name != "logo-1.png") std::abort();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder(), ec))
    if (e.path().filename().string().starts_with("reglages.json.bad")) fs::remove_all(e.path(), ec);
  return 0;
}
