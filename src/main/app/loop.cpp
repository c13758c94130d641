#include "main/app/loop.h"

#include <algorithm>

#include "main/app/geometry.h"
#include "main/app/layout.h"
#include "main/app/quit.h"
#include "main/app/second_instance.h"
#include "util/overloaded.h"

namespace vesk {

namespace {

constexpr Millis kPollIdle{1500};
constexpr Millis kPollBusy{500};
constexpr Millis kPopupSizeFallback{800};
constexpr Millis kPopupWake{820};

void apply_popup_size(AppState& s, Size requested) {
  bool first = !s.popup->requested.has_value();
  s.popup->requested = requested;
  if (s.popup->view) {
    s.popup->view->set_bounds(popup_rect(s.window->client_size(), s.popup->anchor_x, requested));
    if (first) s.popup->view->focus();
  }
}

void poll_active_tab(AppState& s) {
  if (s.window->minimised()) return;
  Tab* t = active_tab(s);
  if (!t || !t->view) return;
  std::string url = t->view->url();
  if (!url.empty() && url != t->url) t->url = std::move(url);
}

}  // namespace

void handle_user_event(AppState& s, UserEvent&& event) {
  std::visit(overloaded{
                 [&](SecondInstance& e) { open_second_instance_text(s, e.text); },
                 [&](TitleChanged& e) {
                   if (Tab* t = find_tab(s, e.tab)) t->title = std::move(e.title);
                 },
                 [&](PageLoad& e) {
                   if (Tab* t = find_tab(s, e.tab)) {
                     t->loading = e.started;
                     if (!e.url.empty()) t->url = std::move(e.url);
                   }
                 },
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

  if (now >= s.poll_at) {
    s.poll_at = now + kPollIdle;
    poll_active_tab(s);
  }

  TimePoint next = s.poll_at;
  if (s.quit_deadline) next = std::min(next, *s.quit_deadline);
  if (s.popup && !s.popup->requested) next = std::min(next, s.popup->opened + kPopupWake);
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
