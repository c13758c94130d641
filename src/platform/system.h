#pragma once
// Operating-system services the core uses.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

struct FileFilter {
  std::string name;                     // shown to the user
  std::vector<std::string> extensions;  // without the dot
};

struct FileDialog {
  std::string title;
  std::vector<FileFilter> filters;
};

class System {
 public:
  virtual ~System() = default;
  // The running executable's own path, when the system can tell.
  virtual std::optional<std::filesystem::path> exe_path() const = 0;
  virtual std::optional<std::string> env(const std::string& name) const = 0;
  // The user's download folder as the desktop names it.
  virtual std::filesystem::path download_dir() const = 0;
  // Opens a file with the user's default application; does not wait.
  virtual void open_with_default(const std::filesystem::path& file) = 0;
  // Starts a program with arguments; does not wait. Errors are ignored.
  virtual void spawn(const std::filesystem::path& exe, const std::vector<std::string>& args) = 0;
  // Puts text on the clipboard (UI thread only).
  virtual void copy_text(const std::string& text) = 0;
  // A password: marked so that clipboard managers and histories that honour
  // the hint leave it out.
  virtual void copy_secret(std::string_view text) = 0;
  // Empties the clipboard if it still holds the last copy_secret text.
  virtual void clear_copied_secret() = 0;
  // The native open dialog, owned by the window. It does not block: `done`
  // runs later on the UI thread with the chosen file, or nothing on cancel.
  virtual void choose_file(const FileDialog& dialog,
                           std::function<void(std::optional<std::filesystem::path>)> done) = 0;
  // The language ("fr", "en", …) the web engine's own texts (its menus, form
  // messages) are shown in, where it has them. Called before the web context
  // is made: only web processes started afterwards follow it.
  virtual void set_engine_language(const std::string& code) = 0;
};

}  // namespace vesk
