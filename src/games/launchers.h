#pragma once
// The built-in launcher table: the game platforms a shortcut can name by
// key, with their public web page and, where the platform has one, its URL
// scheme and how its Linux application is found.
#include <span>
#include <string_view>

namespace vesk {

struct Launcher {
  std::string_view key;
  std::string_view name;      // shown
  std::string_view web_page;  // opened when the application is not used
  std::string_view scheme;    // URL scheme, "" for none
  std::string_view protocol;  // address opened through the scheme, "" for none
  // How the application is found: program names on PATH, desktop entry ids
  // (file names under the data folders' "applications"), and install
  // folders: "~/" is the home folder, '*' matches any name in one component.
  std::span<const std::string_view> programs;
  std::span<const std::string_view> desktop_ids;
  std::span<const std::string_view> folders;
};

std::span<const Launcher> launchers();
const Launcher* find_launcher(std::string_view key);

// The row has an application to look for (its scheme aside).
bool has_application(const Launcher& l);

}  // namespace vesk
