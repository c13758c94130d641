// Loaded into MiniBrowser by bench/startup.py (LD_PRELOAD): MiniBrowser
// opens its window at 1024 × 768 and has no option to change that (its
// --geometry is unused), while vesk's window is 1280 × 820. The buffers a
// page is drawn into grow with its window, so the floor is measured at the
// size vesk opens at, given in BENCH_WINDOW_SIZE ("1280x820").
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

// MiniBrowser's own processes start without it.
__attribute__((constructor)) static void only_here() { unsetenv("LD_PRELOAD"); }

extern "C" {
struct _GtkWindow;

void gtk_window_set_default_size(_GtkWindow* window, int width, int height) {
  using Real = void (*)(_GtkWindow*, int, int);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "gtk_window_set_default_size"));
  if (const char* size = std::getenv("BENCH_WINDOW_SIZE")) std::sscanf(size, "%dx%d", &width, &height);
  real(window, width, height);
}
}
