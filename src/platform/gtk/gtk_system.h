#pragma once
// Operating-system services on GLib, GIO and GTK: paths, launching, the
// clipboard and file dialogs.
#include "platform/system.h"

namespace vesk::gtk {

class GtkSystem final : public System {
 public:
  std::optional<std::filesystem::path> exe_path() const override;
  std::optional<std::string> env(const std::string& name) const override;
  std::filesystem::path download_dir() const override;
  void open_with_default(const std::filesystem::path& file) override;
  void show_in_folder(const std::filesystem::path& file) override;
  void spawn(const std::filesystem::path& exe, const std::vector<std::string>& args) override;
  void copy_text(const std::string& text) override;
  void copy_secret(std::string_view text) override;
  void clear_copied_secret() override;
  void choose_file(const FileDialog& dialog,
                   std::function<void(std::optional<std::filesystem::path>)> done) override;
  void set_engine_language(const std::string& code) override;
  bool launch(LaunchWay way, const std::string& target) override;
  bool has_scheme_handler(const std::string& scheme) const override;
  bool run_and_wait(const std::string& program, const std::vector<std::string>& args) override;
  bool is_default_handler(const std::string& desktop_id, const std::vector<std::string>& types) override;
  bool set_default_handler(const std::string& desktop_id, const std::vector<std::string>& types) override;
  std::optional<std::string> file_icon_png(const std::filesystem::path& file, int size) override;
  void release_free_memory() override;
  struct _GtkWindow* parent = nullptr;  // set by the window
  // Sets a variable for the web processes started from now on; programs
  // vesk starts get the person's own value back.
  void set_for_web_processes(const std::string& name, const std::string& value);

 private:
  struct _GdkContentProvider* secret_content_ = nullptr;
  // A launch context carrying the person's own environment back.
  struct _GAppLaunchContext* launch_context() const;
  // The person's values of the variables set for the engine (none: unset).
  std::vector<std::pair<std::string, std::optional<std::string>>> own_env_;
};

}  // namespace vesk::gtk
