#include "platform/gtk/gtk_platform.h"

#include <gtk/gtk.h>

#include "platform/posix/unix_socket_channel.h"

namespace vesk::gtk {

GtkPlatform::GtkPlatform() = default;

SecretStore* GtkPlatform::secret_store() {
  if (!secret_store_) secret_store_ = make_system_secret_store();
  return secret_store_.get();
}

std::unique_ptr<InstanceChannel> GtkPlatform::instance_channel(const std::string& name) {
  auto dir = private_runtime_dir(g_getenv("XDG_RUNTIME_DIR"));
  if (!dir) return make_lone_channel();
  return make_unix_socket_channel(*dir, name);
}

}  // namespace vesk::gtk
