/*
 * Reads a volume and a device id out of JSON by testing the value's type first, so a wrong type
 * yields a default.
 */
#include "audio/audio_command.h"

#include <algorithm>
#include <cmath>

namespace vesk {

std::uint32_t volume_of(const Json& v) {
  // Must come before the signed case, which also accepts unsigned numbers: one above the int64
  // range would turn negative there and clamp to 0.
  if (v.is_number_unsigned()) return static_cast<std::uint32_t>(std::min<std::uint64_t>(v.get<std::uint64_t>(), kMaxVolume));
  if (v.is_number_integer()) return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v.get<std::int64_t>(), 0, kMaxVolume));
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::isnan(d)) return kMaxVolume;
    return static_cast<std::uint32_t>(std::lround(std::clamp(d, 0.0, static_cast<double>(kMaxVolume))));
  }
  return kMaxVolume;
}

std::optional<std::string> device_of(const Json& v) {
  if (!v.is_string()) return std::string();
  std::string id = v.get<std::string>();
  if (id.size() > kMaxDeviceIdLength) return std::nullopt;
  if (std::any_of(id.begin(), id.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return std::nullopt;
  return id;
}

}  // namespace vesk
