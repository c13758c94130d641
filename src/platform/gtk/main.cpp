// The vesk executable: the core wired to the GTK backend.
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "main/startup/entry.h"
#include "platform/gtk/gtk_platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  gtk_init();
  vesk::gtk::GtkPlatform platform;
  return vesk::vesk_main(platform, args);
}
