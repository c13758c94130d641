#include "main/app/quit.h"

namespace vesk {

void request_quit(AppState& s, bool restart) {
  if (s.quit_deadline) return;
  s.restart = restart;
  s.window->hide();
  s.popup.reset();
  s.tabs.clear();
  s.active_tab = 0;
  if (s.bar.view) s.bar.view->clear_browser_cache();
  s.quit_deadline = s.platform->loop().now() + kQuitDelay;
}

}  // namespace vesk
