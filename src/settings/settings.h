#pragma once
// The user's preferences: one record, kept in AppState and stored whole in
// "reglages.json". The members are declared in the order they are written to
// the file; each belongs to the subsystem that uses it.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vesk {

// The ranges the commands enforce (and the loader, so that a hand-edited file
// cannot hand out-of-range values to the pages).
inline constexpr std::uint32_t kMaxBgBlur = 40;
inline constexpr std::uint32_t kMaxBgDim = 85;
inline constexpr std::uint32_t kMinLogoSize = 32;
inline constexpr std::uint32_t kMaxLogoSize = 200;
inline constexpr std::uint32_t kMaxAudioVolume = 100;

// A start-page background and logo, saved with custom themes and as the look
// to give back when custom themes are left.
struct Look {
  std::string bg_image;    // file name in the data folder; "" = none
  std::uint32_t bg_blur = 0;
  std::uint32_t bg_dim = 0;
  std::string logo_image;  // "" = the built-in star
  std::uint32_t logo_size = 0;
  bool operator==(const Look&) const = default;
};

// One saved custom theme.
struct MyTheme {
  std::uint32_t id = 0;
  std::string name;
  std::string bg;
  std::string accent;
  std::string text;  // "" = automatic
  std::optional<Look> look;
  bool operator==(const MyTheme&) const = default;
};

struct Settings {
  std::string theme = "noir";
  std::string engine = "ddg";
  std::set<std::string> kept = {"discord.com", "github.com", "google.com", "youtube.com"};
  bool autoclean = true;
  std::set<std::string> disabled_exts;
  std::vector<std::string> pinned_exts;
  std::string custom_bg = "#101014";
  std::string custom_accent = "#8fb0ff";
  std::string bg_image;            // file name in the data folder; "" = none
  std::uint32_t bg_blur = 0;       // 0..40
  std::uint32_t bg_dim = 25;       // percent, 0..85
  std::uint64_t bg_version = 0;
  std::string logo_image;          // file name in the data folder; "" = the star
  std::uint64_t logo_version = 0;
  std::uint32_t logo_size = 84;    // pixels, 32..200
  bool anti_stream = false;
  std::vector<std::string> never_save;
  bool default_ask = true;
  bool dl_ask = true;
  std::string dl_dir;              // "" = the standard Downloads folder
  bool smartscreen = false;
  std::string lang;                // "" = automatic
  bool games_side = true;
  std::map<std::string, std::vector<std::string>> ext_sites;
  std::uint32_t vault_lock_min = 10;
  bool vault_lock_hidden = false;
  bool backup_auto = true;
  std::string custom_text;         // "" = chosen automatically
  std::vector<MyTheme> my_themes;
  std::uint32_t my_theme = 0;      // applied custom theme; 0 = none
  std::uint32_t my_next = 1;
  std::optional<Look> base_look;
  std::string audio_device;        // "" = the system default
  std::uint32_t audio_volume = 100;
  bool audio_mute = false;
  bool first_run_done = false;

  bool operator==(const Settings&) const = default;
};

}  // namespace vesk
