#pragma once
// The sound vesk wants, as the settings hold it, and the lenient readers of
// the panel's audio.* arguments.
#include <cstdint>
#include <optional>
#include <string>

#include "util/json.h"

namespace vesk {

struct AudioCommand {
  std::string device;  // "" = follow the system's default output
  std::uint32_t volume = 100;
  bool mute = false;
  bool operator==(const AudioCommand&) const = default;
};

inline constexpr std::uint32_t kMaxVolume = 100;
// Longer than any device name a sound server gives; a longer id names no
// device and is not worth a place in the settings.
inline constexpr std::size_t kMaxDeviceIdLength = 512;

// A number is rounded and clamped to 0..100; anything else gives 100.
std::uint32_t volume_of(const Json& v);
// A string of printable characters up to kMaxDeviceIdLength; "" when
// missing or not a string; none (the command is ignored) when too long or
// holding control characters.
std::optional<std::string> device_of(const Json& v);

}  // namespace vesk
