#include "main/startup/run_browser.h"

#include <cstdio>
#include <cstdlib>

#include "cleanup/start_wipe.h"
#include "main/app/feature.h"
#include "main/audio/audio_feature.h"
#include "main/backup/backup_feature.h"
#include "main/app/layout.h"
#include "main/app/loop.h"
#include "main/app/shell_feature.h"
#include "main/pages/internal_pages.h"
#include "main/server/internal_urls.h"
#include "main/server/serve.h"
#include "main/startup/failure_report.h"
#include "main/tabs/tabs.h"
#include "main/views/views.h"
#include "settings/i18n/language.h"
#include "settings/i18n/locale_pack.h"
#include "settings/i18n/page_script.h"
#include "settings/palette.h"
#include "extensions/ext_folders.h"
#include "settings/look_files.h"
#include "settings/settings_file.h"
#include "vault/vault_state.h"

namespace vesk {

namespace {
constexpr Millis kWorkersAtExit{3000};
}  // namespace

Result<std::unique_ptr<AppState>> start_browser(Platform& platform, const DataDir& dir,
                                                const std::optional<std::string>& launch_url,
                                                std::unique_ptr<InstanceChannel> channel,
                                                bool private_window) {
  auto s = std::make_unique<AppState>();
  s->platform = &platform;
  s->data_dir = dir;
  s->page_cache = std::make_shared<PageCache>();
  // The language pack (every language's texts, some 5 ms to read) is read
  // while GTK starts: the first page's view takes texts from it.
  s->workers.run([] { (void)locale_pack(); });

  // Leftovers of interrupted extension installs and removals.
  remove_leftovers(dir.extensions_dir);
  remove_stale_copies(dir.root);
  remove_interrupted_saves(dir);
  // A restore staged before the restart puts its files in place before any
  // of them is read.
  apply_restore_at_start(*s);
  s->settings = load_settings(dir.settings_file, dir.root);
  set_active_language(resolve_language(s->settings.lang));
  // Extension updates staged during the last run take their place now.
  StagedUpdates staged = apply_staged_updates(
      dir.extensions_dir, SiteLists(s->settings.ext_sites.begin(), s->settings.ext_sites.end()));
  for (const auto& [id, why] : staged.held) {
    std::fprintf(stderr, "vesk : mise à jour de %s en attente (%s)\n", id.c_str(), why.c_str());
    s->lifecycle.startup_notices.push_back(
        "Une mise à jour d'extension attend : son accès aux sites n'a pas pu être limité.");
  }
  Palette look = palette_of(s->settings);
  s->look.is_dark = look.dark;

  EventLoop& loop = platform.loop();
  s->proxy = std::make_shared<Proxy>(loop.waker());

  auto window = platform.create_window(
      {"vesk", kWindowSize, kWindowMinSize, look.dark, look.frame, look.caption_text});
  if (!window) {
    report_startup_failure(platform.system(), dir.root, window.error());
    return fail(window.error());
  }
  s->window = std::move(*window);

  // Before the engine starts a process: they take the language, and the
  // label of vesk's sound streams, with them.
  start_audio(*s);
  platform.system().set_engine_language(active_language());
  // Nothing of earlier browsing is read back from the engine's page cache.
  wipe_at_start(dir.web_dir);
  PageCachePtr cache = s->page_cache;
  auto web = platform.create_web_context(
      dir.web_dir, [cache](const SchemeRequest& r) { return serve(*cache, r); });
  if (!web) {
    report_startup_failure(platform.system(), dir.root, web.error());
    return fail(web.error());
  }
  s->web = std::move(*web);

  s->vault.session = prepare_vault_state(dir.vault_file, loop.now());
  for (const Feature* f : features())
    if (f->start) f->start(*s);

  // The bar comes once the first page has loaded (or at kBarAtLatest), and
  // the games column with it: the page's web process has the machine to
  // itself while it starts and loads.
  s->lifecycle.bar_due = loop.now() + kBarAtLatest;
  // The menu's "private window" opens with a ghost tab.
  open_url(*s, launch_url.value_or(std::string(kStartUrl)), private_window);
  // The program's own pages are made while the first page's process
  // starts: the engine asks for them (a start page too) only once the loop
  // runs.
  s->i18n_script = localisation_script();
  render_internal_pages(*s, false);
  s->tabs.spare_deadline = loop.now() + kSpareFirstDelay;
  layout(*s);

  if (channel) {
    ProxyPtr proxy = s->proxy;
    channel->serve([proxy](std::string text) { return proxy->post(SecondInstance{std::move(text)}); });
  }
  if (dir.unwritable_portable) {
    std::string notice = "Vesk-data ne peut pas \xC3\xAA" "tre \xC3\xA9" "crit : tes donn\xC3\xA9" "es sont gard\xC3\xA9" "es dans " + dir.root.string();
    std::fprintf(stderr, "vesk : %s\n", notice.c_str());
    s->lifecycle.startup_notices.push_back(std::move(notice));
  }
  s->tabs.poll_at = loop.now();
  return s;
}

int run_browser(Platform& platform, const DataDir& dir,
                const std::optional<std::string>& launch_url,
                std::unique_ptr<InstanceChannel> channel, bool private_window) {
  auto state = start_browser(platform, dir, launch_url, std::move(channel), private_window);
  if (!state) return 1;
  int code = run_loop(**state);
  // A job still running uses what the program is about to destroy (the key
  // store, the profile): wait for it, and past the limit end here, before
  // anything is torn down under it.
  if (!(*state)->workers.finish(kWorkersAtExit)) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}

int run_loop(AppState& s) {
  EventLoop& loop = s.platform->loop();
  loop.set_wakeup(timer_pass(s));
  AppState* st = &s;
  return loop.run([st](LoopEvent e) { handle_loop_event(*st, e); });
}

}  // namespace vesk
