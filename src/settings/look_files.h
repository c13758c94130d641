#pragma once
// The start page's background and logo files in the data folder: their
// names, the look they form, copying a chosen file in, and removing the ones
// nothing uses any more.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "util/result.h"

namespace vesk {

enum class LookKind { Background, Logo };

// A name the program itself gives these files: "fond-…" for a background,
// "logo-…" or "logo.…" (the single logo of early versions) for a logo, made
// of letters, digits, "-", "_" and "." only, never "..". Anything else, from
// a hand-edited or imported settings file, names no look file.
bool is_look_file_name(std::string_view name, LookKind kind);
// Such a name, present in data_dir as a regular file (a link counts as not).
bool is_stored_look_file(const std::filesystem::path& data_dir, std::string_view name,
                         LookKind kind);

Look current_look(const Settings& settings);
// Makes look the current background and logo; a changed file name bumps its
// version so that no page shows a stale copy. Ranges are enforced here.
void adopt_look(Settings& settings, const Look& look);

// The lower-cased extension of a chosen file; "png" when it has none, or one
// that could not be part of a look file name (not letters and digits, or
// longer than 10 characters).
std::string look_extension(const std::filesystem::path& chosen);

// prefix + "-" + n + "." + extension for the first n from start (1 when start
// is 0) that nothing in data_dir is called.
std::string free_look_name(const std::filesystem::path& data_dir, std::string_view prefix,
                           std::uint64_t start, std::string_view extension);

// Deletes every regular file of data_dir named "fond-…", "logo." or "logo-…"
// that neither the current look, base_look nor any custom theme's look uses.
// Errors are ignored: a file left over is removed at a later change.
void clean_look_files(const Settings& settings, const std::filesystem::path& data_dir);

// What a pick of a background or logo copies, decided on the UI thread from
// the settings of that moment.
struct LookPick {
  std::filesystem::path source;
  std::string prefix;        // "fond" or "logo"
  std::uint64_t start = 1;   // first number tried for the name
  std::string extension;
  std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max();
};

// bgimage: the name starts from bg_version + 1. A video can be large: no cap.
LookPick background_pick(const Settings& settings, const std::filesystem::path& chosen);
// logo.pick: the name starts from logo_version + 1. The logo is copied on the
// UI thread, so its size is capped (kMaxLogoBytes) to keep the window alive.
inline constexpr std::uint64_t kMaxLogoBytes = std::uint64_t(32) << 20;
LookPick logo_pick(const Settings& settings, const std::filesystem::path& chosen);

// Copies the chosen file into data_dir and returns the name it now has there,
// or the reason it could not (French, for the toast). Safe on any thread: it
// reads nothing but its arguments. The bytes go to a hidden temporary file
// that is flushed and then moved to the first free name without replacing
// anything, so an interrupted copy never leaves a torn file under a look name
// and two copies running at once can never end under the same name.
Result<std::string> copy_look_file(const LookPick& pick, const std::filesystem::path& data_dir);

// Temporary files left by a copy that a crash interrupted. Call once at
// start-up, before any copy can run.
void remove_stale_copies(const std::filesystem::path& data_dir);

}  // namespace vesk
