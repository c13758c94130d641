#include "main/app/quit.h"

#include "vault/vault_commands.h"

namespace vesk {

void request_quit(AppState& s, bool restart) {
  if (s.lifecycle.quit_deadline) return;
  s.lifecycle.restart = restart;
  s.window->hide();
  s.popup.reset();
  s.tabs.list.clear();
  s.tabs.active_tab = 0;
  // Nothing new is drawn for a window that is going away.
  s.tabs.spare_tab.reset();
  s.tabs.spare_deadline.reset();
  if (s.bar.view) s.bar.view->clear_browser_cache();
  vault_lock(s.vault.session);
  s.lifecycle.quit_deadline = s.platform->loop().now() + kQuitDelay;
}

}  // namespace vesk
