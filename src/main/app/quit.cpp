/*
 * Ends the browser in two stages: request_quit closes the tabs and sets both deadlines, then
 * quit_due is asked on each timer pass.
 */
#include "main/app/quit.h"

#include "main/app/feature.h"
#include "vault/vault_commands.h"

namespace vesk {

void request_quit(AppState& s, bool restart) {
  // A repeated request is ignored, so it can neither move the deadlines nor change the restart
  // choice.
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
  const TimePoint now = s.platform->loop().now();
  s.lifecycle.quit_deadline = now + kQuitDelay;
  s.lifecycle.quit_limit = now + kQuitLimit;
  for (const Feature* f : features())
    if (f->quit) f->quit(s);
}

bool quit_due(AppState& s, TimePoint now) {
  if (!s.lifecycle.quit_deadline || now < *s.lifecycle.quit_deadline) return false;
  // Tested before the busy checks, so a feature that never finishes cannot hold the exit.
  if (now >= s.lifecycle.quit_limit) return true;
  for (const Feature* f : features())
    if (f->busy && f->busy(s)) return false;
  return true;
}

}  // namespace vesk
