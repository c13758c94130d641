#pragma once
// Reading the command line: what the process was asked to do.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

struct LaunchRequest {
  bool uninstall = false;
  bool restart = false;
  bool private_window = false;  // --private: the first tab is a ghost tab
  std::optional<std::string> launch_url;
};

// Splits a Windows command line by the system's rules (quotes group, a run
// of backslashes before a quote escapes it). Kept for the Windows backend,
// where the process receives one line; the program path is dropped.
std::vector<std::string> split_windows_command_line(std::string_view line);

// args excludes the program path. `search_prefix` is the search address used
// when the candidate is neither an address nor an existing file.
LaunchRequest read_command_line(const std::vector<std::string>& args,
                                std::string_view search_prefix);

// file:///… for an absolute local path, every component percent-encoded.
std::string file_url_of(const std::filesystem::path& absolute);

}  // namespace vesk
