#include "platform/gtk/gtk_platform.h"

#include <gtk/gtk.h>

#include "platform/gtk/pulse_sound_server.h"
#include "platform/gtk/shell_process.h"
#include "platform/posix/unix_socket_channel.h"

namespace vesk::gtk {

// Before any thread: see shell_process.h.
GtkPlatform::GtkPlatform() { system_.set_for_web_processes(kJitVariable, jit_for_pages()); }

GtkPlatform::~GtkPlatform() {
  if (session_bus_) g_object_unref(session_bus_);
}

// The engine connects to the session bus when it starts the first page's
// process (its sandbox's bus proxy), and waits for the connection there.
// Asked for first, the connection is made on GIO's own thread while GTK
// starts, and the engine finds it made or nearly so. Where no bus was given
// (a session without one), finding or starting one takes some 10 ms.
void GtkPlatform::connect_session_bus() {
  if (bus_asked_) return;
  bus_asked_ = true;
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, +[](GObject*, GAsyncResult* result, gpointer self) {
    // Kept for the run: the engine and the system services share it.
    static_cast<GtkPlatform*>(self)->session_bus_ = g_bus_get_finish(result, nullptr);
  }, this);
}

SecretStore* GtkPlatform::secret_store() {
  if (!secret_store_) secret_store_ = make_system_secret_store();
  return secret_store_.get();
}

std::unique_ptr<SoundServer> GtkPlatform::sound_server() {
  return make_pulse_sound_server(
      [this](const std::string& name, const std::string& value) { system_.set_for_web_processes(name, value); });
}

std::unique_ptr<InstanceChannel> GtkPlatform::instance_channel(const std::string& name,
                                                              const std::filesystem::path& data_dir) {
  // No private runtime folder: the socket goes in the data folder itself, so
  // a second start still finds the running browser.
  auto dir = private_runtime_dir(g_getenv("XDG_RUNTIME_DIR"));
  return make_unix_socket_channel(dir.value_or(data_dir), name, data_dir);
}

}  // namespace vesk::gtk
