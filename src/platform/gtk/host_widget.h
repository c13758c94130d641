#pragma once
// The window's only child: places each view at the rectangle the core gave
// it. (GtkFixed can't be used: its minimum size is the sum of its children.)
#include <gtk/gtk.h>

#include <functional>

#include "platform/types.h"

namespace vesk::gtk {

GtkWidget* host_widget_new(std::function<void(int, int)> on_resize);
void host_place(GtkWidget* host, GtkWidget* child, const Rect& r);
Size host_size(GtkWidget* host);

}  // namespace vesk::gtk
