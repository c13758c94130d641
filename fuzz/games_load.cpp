// Any bytes as gaming.json: loading never crashes, what was kept reads back
// unchanged after a save, ids stay unique and below `next`, and an icon name
// kept is one of the program's own.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "favs/icon_files.h"
#include "games/games_file.h"
#include "util/files.h"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
  static const fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "vesk-fuzz-games-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    return fs::path(tmpl);
  }();
  return dir;
}

void check(const vesk::Games& g) {
  std::set<std::uint32_t> ids;
  for (const vesk::Game& x : g.list) {
    if (x.id == 0 || !ids.insert(x.id).second || x.id >= g.next) std::abort();
    if (!x.icon.empty() && !vesk::is_icon_name(x.icon)) std::abort();
  }
  if (g.list.size() > vesk::kGamesMax) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  vesk::ParsedGames parsed = vesk::parse_games(input);
  check(parsed.games);
  const std::string text = vesk::games_text(parsed.games);
  vesk::ParsedGames again = vesk::parse_games(text);
  if (!again.complete || vesk::games_text(again.games) != text) std::abort();

  // The whole file path, keeping a faulty file aside included.
  const fs::path file = folder() / "gaming.json";
  if (!vesk::write_file_atomic(file, input)) return 0;
  vesk::LoadedGames loaded = vesk::load_games(file);
  check(loaded.games);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder(), ec))
    if (e.path().filename().string().starts_with("gaming.json.bad")) fs::remove_all(e.path(), ec);
  return 0;
}
