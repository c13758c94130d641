#pragma once
// Placing a window in the middle of its monitor, where the display lets a
// program do it.
#include <gtk/gtk.h>

namespace vesk::gtk {

// GTK 4 has no call to place a window. Under X11 the window asks to be moved
// once it is shown: a window manager that honours programs' positions (and
// X11 without one) puts it in the middle; one that places windows itself
// may keep its own choice. Wayland gives programs no positions at all: the
// compositor places the window (GNOME's centres new windows when its
// "center-new-windows" setting is on).
void centre_when_shown(GtkWindow* window);

}  // namespace vesk::gtk
