#pragma once
// The background and logo commands on the settings alone: the caller opens
// the file dialog, runs the copy (copy_look_file, off the UI thread for a
// background), saves, cleans, re-renders and toasts as each function says.
#include <optional>
#include <string>

#include "settings/settings.h"
#include "util/result.h"

namespace vesk {

// bgfx {blur, dim}: each a non-negative integer or nullopt (missing, negative,
// fractional, not a number), stored within its range. Then unless commit is
// false: save and push the panel; always re-render the start pages.
void apply_bgfx(Settings& settings, std::optional<std::uint64_t> blur,
                std::optional<std::uint64_t> dim);

// logo.size {v}: like bgfx, v within 32..200.
void apply_logo_size(Settings& settings, std::optional<std::uint64_t> v);

// bgclear / logo.clear: no file any more; the version moves on. The caller
// saves, cleans, re-renders and pushes.
void clear_background(Settings& settings);
void clear_logo(Settings& settings);

// What a finished copy did, for the caller's toast.
struct LookFileOutcome {
  bool changed = false;  // save and clean_look_files
  std::string toast;     // always shown
};

// BackgroundCopied: with a name the background becomes it ("Vidéo de fond
// appliquée" or "Image de fond appliquée"); with an error nothing changes
// ("Fichier impossible à copier : " + reason).
LookFileOutcome background_copied(Settings& settings, const Result<std::string>& copied);

// The logo copy's result ("Logo changé", or "Image impossible à copier : " +
// reason).
LookFileOutcome logo_copied(Settings& settings, const Result<std::string>& copied);

}  // namespace vesk
