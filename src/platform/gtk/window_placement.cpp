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
void move_to_middle(GtkWidget* widget) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return;
  GdkDisplay* display = gdk_surface_get_display(surface);
  GdkMonitor* monitor = gdk_display_get_monitor_at_surface(display, surface);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  // The surface's size counts the shadows around the frame: equal on both
  // sides, so the window's middle is the surface's.
  int width = gdk_surface_get_width(surface), height = gdk_surface_get_height(surface);
  int scale = gdk_surface_get_scale_factor(surface);
  int x = area.x + std::max(0, (area.width - width) / 2);
  int y = area.y + std::max(0, (area.height - height) / 2);
  XMoveWindow(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface), x * scale, y * scale);
}
#endif

}  // namespace

void centre_when_shown(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  g_signal_connect_after(window, "map", G_CALLBACK(+[](GtkWidget* w, gpointer) { move_to_middle(w); }), nullptr);
#else
  (void)window;
#endif
}

}  // namespace vesk::gtk
