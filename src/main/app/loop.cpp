/*
 * Turns each window event into work on the single AppState, then sets the loop's next wake-up. A
 * Wake drains the proxy's queue: page, shell, popup and second-instance messages go to their own
 * handlers, other events to the features. The timer pass then runs, whatever the event was, so a
 * handler that moves a deadline need not schedule anything itself.
 */
#include "main/app/loop.h"

#include <algorithm>

#include "main/app/feature.h"
#include "main/app/layout.h"
#include "main/app/quit.h"
#include "main/app/second_instance.h"
#include "main/default_browser/default_browser_feature.h"
#include "main/extensions/ext_tabs.h"
#include "main/ipc/dispatch.h"
#include "util/overloaded.h"

namespace vesk {

namespace {

constexpr Millis kPollIdle{1500};

}  // namespace

void handle_user_event(AppState& s, UserEvent&& event) {
  // Messages from pages go to the dispatcher; every other event to the
  // features, each of which takes its own.
  std::visit(overloaded{
                 [&](ShellMessage& e) { dispatch_command(s, e.body); },
                 [&](PageMessage& e) { handle_page_message(s, e.tab, e.body); },
                 [&](PopupMessage& e) { handle_popup_message(s, e.popup, e.body); },
                 [&](SecondInstance& e) { open_second_instance_text(s, e.text); },
                 [&](auto&) {
                   // The features share one event object, in list order: one that moves data out
                   // of it leaves the later ones only what remains.
                   for (const Feature* f : features())
                     if (f->on_event) f->on_event(s, event);
                 },
             },
             event);
}

TimePoint timer_pass(AppState& s) {
  EventLoop& loop = s.platform->loop();
  const TimePoint now = loop.now();

  if (quit_due(s, now)) {
    if (s.lifecycle.restart) {
      // Without an executable path the restart is dropped, but the exit still goes ahead.
      if (auto exe = s.platform->system().exe_path()) s.platform->system().spawn(*exe, {"--restart"});
    }
    s.proxy->close();  // workers and the instance server stop posting
    loop.exit(0);
    return now + kPollIdle;
  }

  // Stays at max when no feature has work and no quit is pending.
  TimePoint next = TimePoint::max();
  for (const Feature* f : features())
    if (f->timer)
      if (std::optional<TimePoint> at = f->timer(s, now)) next = std::min(next, *at);
  // Past the deadline, getting here means quit_due still refused. With a quit asked at 0 ms, a
  // pass at 400 aims for 900, one at 1200 for 3000, unless a feature wants an earlier time.
  if (s.lifecycle.quit_deadline)
    next = std::min(next, now < *s.lifecycle.quit_deadline ? *s.lifecycle.quit_deadline : s.lifecycle.quit_limit);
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
      recheck_default_browser(s);
      window_focus_changed(s, true);
      break;
    case LoopEvent::FocusLost:
      window_focus_changed(s, false);
      break;
    // Nothing to do here: the pass after the switch is the timer's work.
    case LoopEvent::Timer:
      break;
    case LoopEvent::Wake:
      for (auto& ev : s.proxy->take_all()) handle_user_event(s, std::move(ev));
      break;
  }
  s.platform->loop().set_wakeup(timer_pass(s));
}

}  // namespace vesk
