#pragma once
// The installer's and uninstaller's own window: its loop, its page and the
// jobs it starts. When it closes the process ends; the browser never starts
// in it.
#include "platform/platform.h"

namespace vesk {

// Runs the window until the person finishes, then starts the program when
// asked to. Returns the process's exit code.
int run_setup_window(Platform& platform, bool uninstall);

}  // namespace vesk
