/*
 * Applies background and logo commands to the settings in memory: numbers are clamped before they
 * are stored, and a version counter moves on with each file change. The two copy handlers leave
 * the settings untouched when the copy failed.
 */
#include "settings/look_commands.h"

#include "settings/colour.h"
#include "settings/palette.h"
#include "util/media_types.h"

namespace vesk {

// An absent value keeps the stored one, so blur and dim can change separately.
void apply_bgfx(Settings& s, std::optional<std::uint64_t> blur, std::optional<std::uint64_t> dim) {
  if (blur) s.bg_blur = clamp_blur(*blur);
  if (dim) s.bg_dim = clamp_dim(*dim);
}

void apply_logo_size(Settings& s, std::optional<std::uint64_t> v) {
  if (v) s.logo_size = clamp_logo_size(*v);
}

void clear_background(Settings& s) {
  s.bg_image.clear();
  ++s.bg_version;
}

void clear_logo(Settings& s) {
  s.logo_image.clear();
  ++s.logo_version;
}

LookFileOutcome background_copied(Settings& s, const Result<std::string>& copied) {
  if (!copied) return {false, "Fichier impossible à copier : " + copied.error()};
  s.bg_image = *copied;
  ++s.bg_version;
  return {true, is_video_name(*copied) ? "Vidéo de fond appliquée" : "Image de fond appliquée"};
}

LookFileOutcome logo_copied(Settings& s, const Result<std::string>& copied) {
  if (!copied) return {false, "Image impossible à copier : " + copied.error()};
  s.logo_image = *copied;
  ++s.logo_version;
  return {true, "Logo changé"};
}

}  // namespace vesk
