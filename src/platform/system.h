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
  // Types by content, for files a name cannot tell (programs have no
  // extension): "application/x-executable"… Systems that cannot filter by
  // type keep the extensions alone.
  std::vector<std::string> mime_types;
};

// How another program is started: never through a shell, the target is
// one argument.
enum class LaunchWay {
  Uri,           // an address (a launcher's scheme) opened by its handler
  DesktopEntry,  // an application's desktop entry, started as it says
  Executable,    // a program file, run in its own folder
  Document,      // a file opened with its default application
};

enum class DialogKind { Open, Save, Folder };

struct FileDialog {
  std::string title;
  std::vector<FileFilter> filters;
  DialogKind kind = DialogKind::Open;
  // Where the dialog starts (empty: the system's choice), and the name a
  // save dialog proposes.
  std::filesystem::path folder;
  std::string file_name;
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
  // Shows the file selected in its folder, in the desktop's file manager.
  virtual void show_in_folder(const std::filesystem::path& file) = 0;
  // Starts a program with arguments; does not wait. Errors are ignored.
  virtual void spawn(const std::filesystem::path& exe, const std::vector<std::string>& args) = 0;
  // Puts text on the clipboard (UI thread only).
  virtual void copy_text(const std::string& text) = 0;
  // A password: marked so that clipboard managers and histories that honour
  // the hint leave it out.
  virtual void copy_secret(std::string_view text) = 0;
  // Empties the clipboard if it still holds the last copy_secret text.
  virtual void clear_copied_secret() = 0;
  // The native open, save or folder dialog, owned by the window. It does
  // not block: `done` runs later on the UI thread with the chosen file or
  // folder, or nothing on cancel. A save dialog asks before a chosen file
  // is replaced.
  virtual void choose_file(const FileDialog& dialog,
                           std::function<void(std::optional<std::filesystem::path>)> done) = 0;
  // The language ("fr", "en", …) the web engine's own texts (its menus, form
  // messages) are shown in, where it has them. Called before the web context
  // is made: only web processes started afterwards follow it.
  virtual void set_engine_language(const std::string& code) = 0;
  // Starts a game or program; false when the system refused or failed.
  virtual bool launch(LaunchWay way, const std::string& target) = 0;
  // Some application handles addresses of this URL scheme.
  virtual bool has_scheme_handler(const std::string& scheme) const = 0;
  // Runs a program found on the command path with these arguments (never
  // through a shell) and waits for it; true when it ran and exited with 0.
  virtual bool run_and_wait(const std::string& program, const std::vector<std::string>& args) = 0;
  // The desktop's default-application choices, by desktop entry id
  // ("vesk.desktop"): whether the entry is the default handler of every one
  // of these types, and making it so. Both read and write the person's own
  // choices, as the system keeps them.
  virtual bool is_default_handler(const std::string& desktop_id, const std::vector<std::string>& types) = 0;
  virtual bool set_default_handler(const std::string& desktop_id, const std::vector<std::string>& types) = 0;
  // The icon of a desktop entry (its Icon) or of a file's type, as a
  // size × size PNG; none when there is none (UI thread only).
  virtual std::optional<std::string> file_icon_png(const std::filesystem::path& file, int size) = 0;
  // Hands the memory this process has freed back to the system. Start-up
  // (the pages built, the first frames drawn) frees far more than it keeps,
  // and the allocator otherwise holds on to it for good.
  virtual void release_free_memory() = 0;
};

}  // namespace vesk
