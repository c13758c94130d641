// Kept apart from the other backend files: the X11 headers define names
// (None, Status, Window…) that would clash with ours.
#include "platform/gtk/window_placement.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#endif

#include <algorithm>

namespace vesk::gtk {

namespace {

#ifdef GDK_WINDOWING_X11
// The surface has its size only once laid out (shadows around the frame
// included: equal on both sides, so its middle is the window's). It is
// moved then, once.
void move_to_middle(GdkSurface* surface, int width, int height, gpointer) {
  if (width < 2 || height < 2) return;
  g_signal_handlers_disconnect_by_func(surface, reinterpret_cast<gpointer>(move_to_middle), nullptr);
  GdkDisplay* display = gdk_surface_get_display(surface);
  GdkMonitor* monitor = gdk_display_get_monitor_at_surface(display, surface);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_surface_get_scale_factor(surface);
  int x = area.x + std::max(0, (area.width - width) / 2);
  int y = area.y + std::max(0, (area.height - height) / 2);
  XMoveWindow(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface), x * scale, y * scale);
}

void watch_layout(GtkWidget* widget, gpointer) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  if (surface && GDK_IS_X11_SURFACE(surface))
    g_signal_connect(surface, "layout", G_CALLBACK(move_to_middle), nullptr);
}
#endif

}  // namespace

void centre_when_shown(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  g_signal_connect_after(window, "realize", G_CALLBACK(watch_layout), nullptr);
#else
  (void)window;
#endif
}

}  // namespace vesk::gtk
