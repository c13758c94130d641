#pragma once
// The name that ties one running browser to its data folder.
#include <filesystem>
#include <string>
#include <string_view>

namespace vesk {

// "vesk-" + 12 lower-case hex digits: the first 6 bytes of the SHA-256 of the
// data folder's path. Linux paths are case-sensitive, so the path is hashed
// as it is.
std::string instance_name(const std::filesystem::path& data_root);

// The Windows pipe name: the path (as UTF-8 text) lower-cased with full
// Unicode lower-casing first, since Windows paths ignore letter case.
std::string windows_pipe_name(std::string_view data_root_utf8);

}  // namespace vesk
