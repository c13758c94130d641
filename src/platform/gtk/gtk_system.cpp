// Paths, environment and launching other programs.
#include <gio/gio.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <malloc.h>

#include "platform/gtk/gtk_system.h"
#include "platform/posix/engine_locale.h"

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

void GtkSystem::show_in_folder(const std::filesystem::path& file) {
  // The desktop's file manager selects the file (FileManager1); without
  // one on the session bus, the folder opens with its default application.
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  GDBusConnection* bus = uri ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
  if (!bus) {
    g_free(uri);
    open_with_default(file.parent_path());
    return;
  }
  const gchar* uris[] = {uri, nullptr};
  struct Fallback {
    GtkSystem* system;
    std::filesystem::path folder;
  };
  auto* fallback = new Fallback{this, file.parent_path()};
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                         [](GObject* source, GAsyncResult* res, gpointer p) {
                           auto* f = static_cast<Fallback*>(p);
                           GError* error = nullptr;
                           GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &error);
                           if (reply) g_variant_unref(reply);
                           if (error) {
                             g_error_free(error);
                             f->system->open_with_default(f->folder);
                           }
                           delete f;
                         },
                         fallback);
  g_object_unref(bus);
  g_free(uri);
}

void GtkSystem::open_with_default(const std::filesystem::path& file) {
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  if (!uri) return;
  GAppLaunchContext* context = launch_context();
  g_app_info_launch_default_for_uri(uri, context, nullptr);
  g_object_unref(context);
  g_free(uri);
}

void GtkSystem::spawn(const std::filesystem::path& exe, const std::vector<std::string>& args) {
  std::vector<gchar*> argv;
  argv.push_back(const_cast<gchar*>(exe.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
  argv.push_back(nullptr);
  gchar** envp = g_get_environ();
  for (const auto& [name, value] : own_env_)
    envp = value ? g_environ_setenv(envp, name.c_str(), value->c_str(), TRUE) : g_environ_unsetenv(envp, name.c_str());
  g_spawn_async(nullptr, argv.data(), envp, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr);
  g_strfreev(envp);
}

// Web processes inherit the environment; this process's own engine texts
// (its context menus) follow the messages locale set here.
void GtkSystem::set_engine_language(const std::string& code) {
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  const char* all = std::setlocale(LC_ALL, nullptr);
  for (const auto& [name, value] : engine_language_env(code, messages ? messages : "", all ? all : "")) {
    // A system without the UTF-8 locale keeps its own: nothing to gain.
    if (name != "LANGUAGE" && !std::setlocale(LC_MESSAGES, value.c_str())) continue;
    // Programs vesk starts (itself again, games, file viewers) get the
    // person's own values back: the interface language is vesk's alone.
    set_for_web_processes(name, value);
  }
}

void GtkSystem::set_for_web_processes(const std::string& name, const std::string& value) {
  if (std::none_of(own_env_.begin(), own_env_.end(), [&](const auto& e) { return e.first == name; }))
    own_env_.emplace_back(name, env(name));
  g_setenv(name.c_str(), value.c_str(), TRUE);
}

// glibc keeps freed pages in its arenas; trimming gives back every free
// page, not only the top of the heap.
void GtkSystem::release_free_memory() { malloc_trim(0); }

}  // namespace vesk::gtk
