#include "main/app/loop.h"

#include <algorithm>

#include "main/app/geometry.h"
#include "main/app/layout.h"
#include "main/app/quit.h"
#include "main/app/second_instance.h"
#include "main/downloads/engine_downloads.h"
#include "main/ipc/dispatch.h"
#include "main/ipc/toast.h"
#include "main/ipc/look_group.h"
#include "main/ipc/vault_group.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"
#include "main/views/crashed_page.h"
#include "main/views/navigation_rules.h"
#include "util/overloaded.h"

namespace vesk {

namespace {

constexpr Millis kPollIdle{1500};
constexpr Millis kPollBusy{500};
constexpr Millis kPopupSizeFallback{800};
constexpr Millis kPopupWake{820};

void poll_active_tab(AppState& s) {
  if (s.window->minimised()) return;
  Tab* t = active_tab(s);
  if (!t || !t->view) return;
  std::string url = t->view->url();
  if (!url.empty() && url != t->url) {
    t->url = std::move(url);
    push_bar_state(s);
  }
}

}  // namespace

void handle_user_event(AppState& s, UserEvent&& event) {
  std::visit(overloaded{
                 [&](ShellMessage& e) { dispatch_command(s, e.body); },
                 [&](PageMessage& e) { handle_page_message(s, e.tab, e.body); },
                 [&](PopupMessage& e) { handle_popup_message(s, e.popup, e.body); },
                 [&](SecondInstance& e) { open_second_instance_text(s, e.text); },
                 [&](TitleChanged& e) {
                   if (Tab* t = find_tab(s, e.tab)) t->title = std::move(e.title);
                   push_bar_state(s);
                 },
                 [&](PageLoad& e) {
                   if (Tab* t = find_tab(s, e.tab)) {
                     t->loading = e.started;
                     if (!e.url.empty()) t->url = std::move(e.url);
                   }
                   push_bar_state(s);
                 },
                 [&](OpenInNewTab& e) {
                   Tab* active = active_tab(s);
                   if (is_file_link(e.url) && active && !active->is_panel && active->view) {
                     active->view->load_url(e.url);
                     return;
                   }
                   open_url(s, e.url, active && active->ghost);
                 },
                 [&](FileLinkIntercepted& e) {
                   // Until vesk has its own downloader, the engine fetches the
                   // file itself: let the link through once.
                   Tab* t = find_tab(s, e.tab);
                   if (!t || !t->view) return;
                   s.allow_once.insert(e.url);
                   t->view->load_url(e.url);
                 },
                 [&](DownloadStarted& e) {
                   toast(s, "T\xC3\xA9l\xC3\xA9" "chargement : " +
                                std::filesystem::path(e.path).filename().string());
                 },
                 [&](DownloadEnded& e) { download_ended(s, e); },
                 [&](WebProcessGone& e) { web_process_gone(s, e); },
                 [&](FullScreenChanged& e) { set_fullscreen(s, e.tab, e.on); },
                 [&](VaultWorkDone& e) { finish_vault_work(s, e); },
                 [&](FileChosen& e) { file_chosen_event(s, e); },
                 [&](BackgroundCopied& e) { background_copied_event(s, e); },
                 [](auto&) {},
             },
             event);
}

TimePoint timer_pass(AppState& s) {
  EventLoop& loop = s.platform->loop();
  const TimePoint now = loop.now();

  if (s.quit_deadline && now >= *s.quit_deadline) {
    if (s.restart) {
      if (auto exe = s.platform->system().exe_path()) s.platform->system().spawn(*exe, {"--restart"});
    }
    s.proxy->close();  // workers and the instance server stop posting
    loop.exit(0);
    return now + kPollIdle;
  }

  if (s.popup && !s.popup->requested && now >= s.popup->opened + kPopupSizeFallback)
    apply_popup_size(s, {380, 520});

  if (s.spare_deadline && now >= *s.spare_deadline) {
    s.spare_deadline.reset();
    if (!s.spare_tab && !s.window->minimised()) create_spare_tab(s);
  }

  if (now >= s.poll_at) {
    s.poll_at = now + kPollIdle;
    poll_active_tab(s);
  }

  std::optional<TimePoint> vault_next = vault_timer_pass(s, now);

  TimePoint next = s.poll_at;
  if (vault_next) next = std::min(next, *vault_next);
  if (s.quit_deadline) next = std::min(next, *s.quit_deadline);
  if (s.popup && !s.popup->requested) next = std::min(next, s.popup->opened + kPopupWake);
  if (s.spare_deadline) next = std::min(next, *s.spare_deadline);
  return next;
}

void handle_loop_event(AppState& s, LoopEvent e) {
  switch (e) {
    case LoopEvent::Resized:
      layout(s);
      update_memory_targets(s);
      break;
    case LoopEvent::CloseRequested:
      request_quit(s, false);
      break;
    case LoopEvent::ScaleChanged:
      layout(s);
      break;
    case LoopEvent::MinimisedChanged:
      update_memory_targets(s);
      break;
    case LoopEvent::FocusGained:
    case LoopEvent::Timer:
      break;
    case LoopEvent::Wake:
      for (auto& ev : s.proxy->take_all()) handle_user_event(s, std::move(ev));
      break;
  }
  s.platform->loop().set_wakeup(timer_pass(s));
}

}  // namespace vesk
