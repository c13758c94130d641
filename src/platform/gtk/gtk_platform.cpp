#include "platform/gtk/gtk_platform.h"

#include <gtk/gtk.h>

#include "platform/gtk/pulse_sound_server.h"
#include "platform/gtk/shell_process.h"
#include "platform/posix/unix_socket_channel.h"

namespace vesk::gtk {

// Before any thread: see shell_process.h.
GtkPlatform::GtkPlatform() { system_.set_for_web_processes(kJitVariable, jit_for_pages()); }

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
