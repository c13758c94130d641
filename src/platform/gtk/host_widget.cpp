/*
 * Defines a GTK widget that lays its children out at rectangles given from outside instead of
 * negotiating sizes with them. host_place stores a rectangle on the child and queues an
 * allocation; GTK later calls vesk_host_size_allocate, which reads the rectangles back and reports
 * a changed host size through the callback given to host_widget_new. The last size is kept in data
 * attached to the widget, where host_size finds it.
 */
#include "platform/gtk/host_widget.h"

#include <cmath>

namespace vesk::gtk {

namespace {

struct HostData {
  std::function<void(int, int)> on_resize;
  int width = 0, height = 0;
};

constexpr const char* kRectKey = "vesk-rect";
constexpr const char* kHostKey = "vesk-host";

}  // namespace
}  // namespace vesk::gtk

extern "C" {
typedef struct _VeskHost {
  GtkWidget parent_instance;
} VeskHost;
typedef struct _VeskHostClass {
  GtkWidgetClass parent_class;
} VeskHostClass;
}

// The macro defines vesk_host_get_type and vesk_host_parent_class and refers to vesk_host_init and
// vesk_host_class_init, so those names have to match.
G_DEFINE_TYPE(VeskHost, vesk_host, GTK_TYPE_WIDGET)

static void vesk_host_measure(GtkWidget*, GtkOrientation, int, int* min, int* nat, int* min_base,
                              int* nat_base) {
  *min = 0;
  *nat = 0;
  *min_base = -1;
  *nat_base = -1;
}

static void vesk_host_size_allocate(GtkWidget* widget, int width, int height, int) {
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (!gtk_widget_should_layout(child)) continue;
    auto* r = static_cast<vesk::Rect*>(g_object_get_data(G_OBJECT(child), vesk::gtk::kRectKey));
    // A child without a stored rectangle gets one pixel at the origin. Rounding could bring a size
    // down to zero, so a width of 0.4 rounds to 0 and is raised to 1.
    vesk::Rect rect = r ? *r : vesk::Rect{0, 0, 1, 1};
    GtkAllocation a{static_cast<int>(std::lround(rect.x)), static_cast<int>(std::lround(rect.y)),
                    std::max(1, static_cast<int>(std::lround(rect.w))),
                    std::max(1, static_cast<int>(std::lround(rect.h)))};
    gtk_widget_size_allocate(child, &a, -1);
  }
  auto* data = static_cast<vesk::gtk::HostData*>(g_object_get_data(G_OBJECT(widget), vesk::gtk::kHostKey));
  // Moving a child also leads to an allocation, so only a real change of size is reported. The new
  // size is stored first: host_size called from within the callback already returns it.
  if (data && (data->width != width || data->height != height)) {
    data->width = width;
    data->height = height;
    if (data->on_resize) data->on_resize(width, height);
  }
}

// A widget has to let go of its children before it is finalised. Dispose may run more than once; a
// second run finds no child and just chains up.
static void vesk_host_dispose(GObject* object) {
  GtkWidget* child;
  while ((child = gtk_widget_get_first_child(GTK_WIDGET(object)))) gtk_widget_unparent(child);
  G_OBJECT_CLASS(vesk_host_parent_class)->dispose(object);
}

static void vesk_host_class_init(VeskHostClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = vesk_host_dispose;
  GTK_WIDGET_CLASS(klass)->measure = vesk_host_measure;
  GTK_WIDGET_CLASS(klass)->size_allocate = vesk_host_size_allocate;
}

static void vesk_host_init(VeskHost*) {}

namespace vesk::gtk {

GtkWidget* host_widget_new(std::function<void(int, int)> on_resize) {
  GtkWidget* w = GTK_WIDGET(g_object_new(vesk_host_get_type(), nullptr));
  g_object_set_data_full(G_OBJECT(w), kHostKey, new HostData{std::move(on_resize)},
                         [](gpointer p) { delete static_cast<HostData*>(p); });
  return w;
}

void host_place(GtkWidget* host, GtkWidget* child, const Rect& r) {
  // Storing under the same key deletes the previous Rect, so a pointer read from the child must
  // not be kept across this call.
  g_object_set_data_full(G_OBJECT(child), kRectKey, new Rect(r),
                         [](gpointer p) { delete static_cast<Rect*>(p); });
  if (gtk_widget_get_parent(child) != host) gtk_widget_set_parent(child, host);
  gtk_widget_queue_allocate(host);
}

Size host_size(GtkWidget* host) {
  auto* data = static_cast<HostData*>(g_object_get_data(G_OBJECT(host), kHostKey));
  // Width zero means that no allocation with a width has been seen yet.
  if (!data || data->width == 0) return {};
  return {static_cast<double>(data->width), static_cast<double>(data->height)};
}

}  // namespace vesk::gtk
