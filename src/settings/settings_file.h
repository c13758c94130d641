#pragma once
// "reglages.json": reading it at start-up and writing it after each change.
//
// The file is always written whole, to a temporary name renamed over the old
// one. A file that cannot be used in full is never lost: before anything is
// dropped from it, it is kept aside as "reglages.json.bad" (or the next free
// "reglages.json.bad-N", see keep_bad_copy), so that the next save cannot make
// the loss permanent.
#include <filesystem>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "util/json.h"
#include "util/result.h"

namespace vesk {

// Nesting deeper than this makes the file unusable.
inline constexpr int kSettingsMaxDepth = 128;
// Settings files are a few kilobytes; anything past this is not ours.
inline constexpr std::size_t kSettingsMaxBytes = std::size_t(8) << 20;

struct ParsedSettings {
  Settings settings;
  // False when the text is not one JSON object (invalid, a key given twice in
  // one object, too deep, trailing bytes): every member has its default.
  bool readable = true;
  // False when anything had to be dropped: unreadable, or a member had the
  // wrong type (that member then keeps its default, the others are kept).
  bool complete = true;
};

// Reads settings from text. Unknown keys are ignored; a missing key keeps its
// default; inside themes and looks a missing or ill-typed key takes zero, ""
// or null. Ranged values are brought into their range. Look file names are
// taken as they stand: confine_look_names checks them against the folder.
ParsedSettings parse_settings(std::string_view text);

// bg_image and logo_image (current, base_look and every theme's look) become
// "" unless they are plain names of the program's own background or logo
// files, present as regular files in data_dir. A restored or imported
// settings file must never point the page server at another file.
void confine_look_names(Settings& settings, const std::filesystem::path& data_dir);

struct LoadedSettings {
  Settings settings;
  enum class Status {
    Ok,           // read in full
    Missing,      // no file: the defaults
    Partial,      // some members were dropped; the file was kept aside
    Unusable,     // nothing could be read; the file was kept aside
  } status = Status::Missing;
  std::filesystem::path kept_aside;  // the .bad copy, when one was made
};

// Never fails. data_dir is the folder the look files live in.
LoadedSettings read_settings_file(const std::filesystem::path& file,
                                  const std::filesystem::path& data_dir);
Settings load_settings(const std::filesystem::path& file, const std::filesystem::path& data_dir);

// The file's exact text: every member in declaration order, two spaces of
// indent, sets sorted, maps sorted by key, no trailing newline.
std::string settings_text(const Settings& settings);
OrderedJson settings_json(const Settings& settings);

// Writes through a temporary file. The caller may ignore the error: the
// settings in memory stay, and the next change writes them again.
Result<void> save_settings(const std::filesystem::path& file, const Settings& settings);

// Keeps the bytes of an unusable settings file beside it. The first copy is
// "<file>.bad"; later ones take "<file>.bad-2" … "<file>.bad-10", so an older
// copy is never overwritten. A copy identical to one already kept is not made
// again (a file that stays broken across starts leaves one copy). With all ten
// taken, the oldest by modification time is replaced. Returns the path used.
Result<std::filesystem::path> keep_bad_copy(const std::filesystem::path& file,
                                            std::string_view bytes);

// A file that exists but cannot be read (no permission, too large, a folder)
// is moved aside whole, into the same slots: it could not be copied, and
// leaving it in place would make every later save fail or overwrite it.
std::optional<std::filesystem::path> move_aside(const std::filesystem::path& file);

// One of the person's files, read at start-up: its bytes; or none, because
// there is no file, or because it could not be read (too large, no
// permission, a folder) and was moved aside whole.
struct UserFileBytes {
  std::optional<std::string> bytes;
  bool unreadable = false;
  std::filesystem::path kept_aside;  // where an unreadable file went
};
UserFileBytes read_user_file(const std::filesystem::path& file, std::size_t max_bytes);

}  // namespace vesk
