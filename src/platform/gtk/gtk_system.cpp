// Paths, environment and launching other programs.
#include <gio/gio.h>

#include <cstdlib>

#include "platform/gtk/gtk_system.h"

namespace vesk::gtk {

std::optional<std::filesystem::path> GtkSystem::exe_path() const {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

std::optional<std::string> GtkSystem::env(const std::string& name) const {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::filesystem::path GtkSystem::download_dir() const {
  // The folder the desktop's user-dirs.dirs names; when it names none (or
  // just the home folder, which is how it turns one off), ~/Downloads.
  std::filesystem::path home = g_get_home_dir();
  const char* named = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (named && *named && std::filesystem::path(named) != home) return named;
  return home / "Downloads";
}

void GtkSystem::open_with_default(const std::filesystem::path& file) {
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  if (!uri) return;
  g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
  g_free(uri);
}

void GtkSystem::spawn(const std::filesystem::path& exe, const std::vector<std::string>& args) {
  std::vector<gchar*> argv;
  argv.push_back(const_cast<gchar*>(exe.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
  argv.push_back(nullptr);
  g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace vesk::gtk

