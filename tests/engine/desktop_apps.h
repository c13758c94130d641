#pragma once
// The tests' own desktop: one application, the recorder, is the default for
// folders and plain text, and writes every address it is asked to open into
// a file. The engine tests point the desktop's folders at it before GTK
// reads them, so that what vesk opens can be checked without a real file
// manager or editor.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vesk::engine_test {

inline std::filesystem::path desktop_root() {
  static const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("vesk-engine-desktop-" + std::to_string(::getpid()));
  return root;
}

// Where the recorder writes the addresses it was given, one per line.
inline std::filesystem::path opened_record() { return desktop_root() / "opened"; }

inline void install_desktop_apps() {
  namespace fs = std::filesystem;
  fs::path root = desktop_root();
  fs::create_directories(root / "data" / "applications");
  fs::create_directories(root / "config");
  fs::path recorder = root / "recorder";
  std::ofstream(recorder) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> " << opened_record().string()
                          << "; done\n";
  fs::permissions(recorder, fs::perms::owner_all);
  std::ofstream(root / "data" / "applications" / "vesk-test-recorder.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
      << " %U\nMimeType=inode/directory;text/plain;\n";
  std::ofstream(root / "config" / "mimeapps.list")
      << "[Default Applications]\ninode/directory=vesk-test-recorder.desktop\n"
         "text/plain=vesk-test-recorder.desktop\n";
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
}

inline void remove_desktop_apps() {
  std::error_code ec;
  std::filesystem::remove_all(desktop_root(), ec);
}

}  // namespace vesk::engine_test
