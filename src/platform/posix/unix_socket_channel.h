#pragma once
// The instance channel on Linux: an AF_UNIX stream socket in the user's
// private runtime folder. A lock file held by the running browser marks the
// name as taken, so a socket left behind by a crash never blocks start-up,
// and only peers of the same user are heard or spoken to.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/instance_channel.h"

namespace vesk {

// $XDG_RUNTIME_DIR when it is a private folder of ours, else /tmp/vesk-<uid>
// created with mode 0700. None when no private folder can be had.
std::optional<std::filesystem::path> private_runtime_dir(const char* xdg_runtime_dir);

// The channel for the browser of data_dir, its socket in dir (the private
// runtime folder, else the data folder itself). Claiming it also locks
// data_dir for the life of the process.
std::unique_ptr<InstanceChannel> make_unix_socket_channel(const std::filesystem::path& dir,
                                                          const std::string& name,
                                                          const std::filesystem::path& data_dir);

// When no socket can be had: nobody else is ever heard and this process
// serves nobody, but the data folder is still locked by its claim.
std::unique_ptr<InstanceChannel> make_lone_channel(const std::filesystem::path& data_dir);

}  // namespace vesk
