#pragma once
#include <memory>
#include <optional>
#include <string>

#include "main/app/app_state.h"

namespace vesk {

inline constexpr Size kWindowSize{1280, 820};
inline constexpr Size kWindowMinSize{640, 420};

// The ordered start-up of the browser up to the event loop. On failure
// (no window, no web engine) the error has been reported with erreur.txt.
// `channel` has already been claimed by this process (or is null).
Result<std::unique_ptr<AppState>> start_browser(Platform& platform, const DataDir& dir,
                                                const std::optional<std::string>& launch_url,
                                                std::unique_ptr<InstanceChannel> channel,
                                                bool private_window = false);

// Runs the event loop for a started browser; returns the exit code.
int run_loop(AppState& s);

// start_browser, then the event loop; returns the process exit code.
int run_browser(Platform& platform, const DataDir& dir,
                const std::optional<std::string>& launch_url,
                std::unique_ptr<InstanceChannel> channel, bool private_window = false);

}  // namespace vesk
