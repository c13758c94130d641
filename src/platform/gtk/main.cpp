// The vesk executable: the core wired to the GTK backend.
#include <string>
#include <vector>

#include "main/startup/entry.h"
#include "platform/gtk/gtk_platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // GTK is started with the window, after the hand-over to a running
  // browser: a second vesk needs no display, and a missing one is then
  // reported instead of ending the process on the spot.
  vesk::gtk::GtkPlatform platform;
  return vesk::vesk_main(platform, args);
}
