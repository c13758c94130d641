// Starting games and programs, and their icons, through GIO and GTK.
#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>

#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_system.h"

namespace vesk::gtk {

namespace {

// An icon file drawn at size × size, as PNG bytes.
std::optional<std::string> png_of_file(GFile* file, int size) {
  g_autofree char* path = g_file_get_path(file);
  // A GFile without a local path, such as one on a remote location, gives null here and so yields
  // no icon.
  if (!path) return std::nullopt;
  // TRUE keeps the aspect ratio, so size is a bounding box: a 64×32 image asked for at 48 comes
  // out 48×24.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file_at_scale(path, size, size, TRUE, nullptr));
  if (!pixbuf) return std::nullopt;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GObjectPtr<GdkTexture> texture(gdk_texture_new_for_pixbuf(pixbuf.get()));
  G_GNUC_END_IGNORE_DEPRECATIONS
  GBytes* bytes = gdk_texture_save_to_png_bytes(texture.get());
  if (!bytes) return std::nullopt;
  gsize n = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &n));
  // PNG data contains zero bytes, so the copy goes by length, and it must be made before the unref
  // releases the buffer.
  std::string out(data, n);
  g_bytes_unref(bytes);
  return out;
}

}  // namespace

// The caller owns the returned context; launch() holds it in a GObjectPtr. An own_env_ entry with
// a value is set for the child, and one without a value is removed from what the child would
// inherit.
GAppLaunchContext* GtkSystem::launch_context() const {
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const auto& [name, value] : own_env_) {
    if (value) g_app_launch_context_setenv(context, name.c_str(), value->c_str());
    else g_app_launch_context_unsetenv(context, name.c_str());
  }
  return context;
}

bool GtkSystem::launch(LaunchWay way, const std::string& target) {
  GObjectPtr<GAppLaunchContext> context(launch_context());
  switch (way) {
    case LaunchWay::Uri:
      return g_app_info_launch_default_for_uri(target.c_str(), context.get(), nullptr);
    case LaunchWay::DesktopEntry: {
      GObjectPtr<GDesktopAppInfo> app(g_desktop_app_info_new_from_filename(target.c_str()));
      // The entry is null if the file is missing or can't be used as a desktop entry, which counts
      // as a failed launch.
      return app && g_app_info_launch(G_APP_INFO(app.get()), nullptr, context.get(), nullptr);
    }
    case LaunchWay::Executable: {
      std::filesystem::path exe(target);
      // The program starts in its own folder: /opt/game/run gets /opt/game. A bare file name has
      // no parent, and the null passed then keeps the current folder.
      std::string folder = exe.parent_path().string();
      gchar* argv[] = {const_cast<gchar*>(target.c_str()), nullptr};
      // g_spawn_async takes no launch context, so the environment is extracted as a separate
      // array, which has to be freed after the spawn.
      gchar** envp = g_app_launch_context_get_environment(context.get());
      gboolean ok = g_spawn_async(folder.empty() ? nullptr : folder.c_str(), argv, envp, G_SPAWN_DEFAULT,
                                  nullptr, nullptr, nullptr, nullptr);
      g_strfreev(envp);
      return ok;
    }
    case LaunchWay::Document: {
      GObjectPtr<GFile> file(g_file_new_for_path(target.c_str()));
      g_autofree char* uri = g_file_get_uri(file.get());
      return g_app_info_launch_default_for_uri(uri, context.get(), nullptr);
    }
  }
  return false;
}

bool GtkSystem::has_scheme_handler(const std::string& scheme) const {
  GObjectPtr<GAppInfo> app(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
  return static_cast<bool>(app);
}

std::optional<std::string> GtkSystem::file_icon_png(const std::filesystem::path& file, int size) {
  GIcon* icon = nullptr;  // borrowed from the entry or the info below
  // Both owners are declared outside the branches because icon points into one of them and is used
  // until the function returns.
  GObjectPtr<GDesktopAppInfo> app;
  GObjectPtr<GFileInfo> info;
  if (file.extension() == ".desktop") {
    app = GObjectPtr<GDesktopAppInfo>(g_desktop_app_info_new_from_filename(file.c_str()));
    if (app) icon = g_app_info_get_icon(G_APP_INFO(app.get()));
  } else {
    GObjectPtr<GFile> f(g_file_new_for_path(file.c_str()));
    info = GObjectPtr<GFileInfo>(g_file_query_info(f.get(), G_FILE_ATTRIBUTE_STANDARD_ICON,
                                                   G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (info) icon = g_file_info_get_icon(info.get());
  }
  if (!icon) return std::nullopt;
  // An icon that names a file is read directly; other kinds need the display's icon theme to find
  // one.
  if (G_IS_FILE_ICON(icon)) return png_of_file(g_file_icon_get_file(G_FILE_ICON(icon)), size);
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GObjectPtr<GtkIconPaintable> found(gtk_icon_theme_lookup_by_gicon(
      gtk_icon_theme_get_for_display(display), icon, size, 1, GTK_TEXT_DIR_NONE, GTK_ICON_LOOKUP_FORCE_REGULAR));
  if (!found) return std::nullopt;
  GObjectPtr<GFile> icon_file(gtk_icon_paintable_get_file(found.get()));
  // A themed icon that wasn't loaded from a file has no GFile, so there is nothing to render.
  if (!icon_file) return std::nullopt;
  return png_of_file(icon_file.get(), size);
}

}  // namespace vesk::gtk
