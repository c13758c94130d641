/*
 * Checks how loosely typed JSON settings become a volume and a device id. A bad volume falls back
 * to a usable value, whereas a bad device id can be refused outright.
 */
#include <gtest/gtest.h>

#include "audio/audio_command.h"

namespace vesk {
namespace {

TEST(AudioCommand, VolumeIsRoundedAndClampedAndAnythingElseIsFull) {
  struct Case {
    const char* json;
    std::uint32_t want;
  };
  // Numbers are rounded, then held to 0 to 100: 42.5 gives 43, 42.4 gives 42. The 64-bit extremes
  // must not wrap round. Text is not converted, so "30" in quotes gives 100.
  const Case cases[] = {
      {"0", 0},         {"30", 30},        {"100", 100},      {"150", 100},
      {"-5", 0},        {"-1e300", 0},     {"1e300", 100},    {"42.5", 43},
      {"42.4", 42},     {"0.4", 0},        {"99.6", 100},     {"-0.6", 0},
      {"18446744073709551615", 100},       {"-9223372036854775808", 0},
      {"\"30\"", 100},  {"\"NaN\"", 100},  {"null", 100},     {"true", 100},
      {"[30]", 100},    {"{\"v\":30}", 100},
  };
  for (const Case& c : cases) EXPECT_EQ(volume_of(Json::parse(c.json)), c.want) << c.json;
}

TEST(AudioCommand, DeviceIdIsTextOfReasonableSize) {
  EXPECT_EQ(device_of(Json("alsa_output.pci-0000_00_1f.3.analog-stereo")),
            "alsa_output.pci-0000_00_1f.3.analog-stereo");
  EXPECT_EQ(device_of(Json("")), "");
  EXPECT_EQ(device_of(Json()), "");        // missing: follow the system
  EXPECT_EQ(device_of(Json(12)), "");
  EXPECT_EQ(device_of(Json(std::string(kMaxDeviceIdLength, 'a'))), std::string(kMaxDeviceIdLength, 'a'));
  // One character over the limit yields no value, unlike the empty string, which means following
  // the system.
  EXPECT_EQ(device_of(Json(std::string(kMaxDeviceIdLength + 1, 'a'))), std::nullopt);
  EXPECT_EQ(device_of(Json(std::string(1 << 20, 'a'))), std::nullopt);
  EXPECT_EQ(device_of(Json("sink\nname")), std::nullopt);
  // The explicit length keeps the zero byte, which would otherwise end the string at "a".
  EXPECT_EQ(device_of(Json(std::string("a\0b", 3))), std::nullopt);
}

}  // namespace
}  // namespace vesk
