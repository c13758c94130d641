#pragma once
// The user's preferences, kept in AppState. Only the members the running
// program reads so far are here; each subsystem adds its own.
#include <cstdint>
#include <string>

namespace vesk {

struct Settings {
  std::string theme = "noir";
  std::string engine = "ddg";
  std::string bg_image;            // file name in the data folder; "" = none
  std::uint32_t bg_blur = 0;
  std::uint32_t bg_dim = 25;
  std::uint64_t bg_version = 0;
  std::string logo_image;          // file name in the data folder; "" = the star
  std::uint64_t logo_version = 0;
  std::uint32_t logo_size = 84;
  bool default_ask = true;
  std::string lang;
  bool games_side = true;
};

}  // namespace vesk
