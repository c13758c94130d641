// Running the desktop's tools, and the person's default applications as GIO
// keeps them (mimeapps.list), the way xdg-settings sets a default browser.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_system.h"

namespace vesk::gtk {

// Blocks until the program ends, and returns true only if it was found, started and exited with
// status 0.
bool GtkSystem::run_and_wait(const std::string& program, const std::vector<std::string>& args) {
  gchar* found = g_find_program_in_path(program.c_str());
  if (!found) return false;
  std::vector<gchar*> argv{found};
  // The strings are borrowed from args, which outlives the synchronous spawn; only found is freed
  // here.
  for (const auto& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
  argv.push_back(nullptr);
  gint status = 0;
  gboolean ran = g_spawn_sync(nullptr, argv.data(), nullptr,
                              GSpawnFlags(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
                              nullptr, nullptr, nullptr, &status, nullptr);
  g_free(found);
  return ran && g_spawn_check_wait_status(status, nullptr);
}

// True only if the entry is the default for each type; one type with another handler, or none, is
// enough for false. An empty list gives true.
bool GtkSystem::is_default_handler(const std::string& desktop_id, const std::vector<std::string>& types) {
  for (const auto& type : types) {
    GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_type(type.c_str(), FALSE));
    const char* id = handler ? g_app_info_get_id(handler.get()) : nullptr;
    if (!id || desktop_id != id) return false;
  }
  return true;
}

bool GtkSystem::set_default_handler(const std::string& desktop_id, const std::vector<std::string>& types) {
  // The entry by its id, where the desktop looks for it.
  GObjectPtr<GDesktopAppInfo> app(g_desktop_app_info_new(desktop_id.c_str()));
  if (!app) return false;
  bool ok = true;
  for (const auto& type : types)
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(app.get()), type.c_str(), nullptr)) ok = false;
  return ok;
}

}  // namespace vesk::gtk
