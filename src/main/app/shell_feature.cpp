#include "main/app/shell_feature.h"

#include <algorithm>
#include <utility>

#include "main/app/layout.h"
#include "main/app/quit.h"
#include "main/startup/failure_report.h"
#include "main/state/snapshots.h"
#include "main/views/views.h"
#include "main/tabs/tabs.h"
#include "main/ipc/toast.h"
#include "main/server/internal_urls.h"
#include "util/app_version.h"

namespace vesk {

namespace {

constexpr Millis kPopupSizeFallback{800};
constexpr Millis kPopupWake{820};
// After the bar's "ready": its first frames are drawn by then.
constexpr Millis kTrimAfterReady{200};

// An optional page name: absent when missing or not a string.
std::optional<std::string> page_arg(const Json& body) {
  if (!body.is_object() || !body.contains("page") || !body["page"].is_string()) return std::nullopt;
  return body["page"].get<std::string>();
}

void cmd_ready(AppState& s, const IpcMessage& m) {
  s.lifecycle.shell_ready = true;
  // The bar loads after the first tab has started; on a start page the
  // typing goes to the address (a settings page keeps its own field).
  if (m.body.is_object() && m.body.value("view", "") == "bar") {
    if (Tab* t = active_tab(s); t && t->url == kStartUrl) focus_address_bar(s);
    if (!s.lifecycle.trimmed && !s.lifecycle.trim_due)
      s.lifecycle.trim_due = s.platform->loop().now() + kTrimAfterReady;
  }
  for (const std::string& notice : std::exchange(s.lifecycle.startup_notices, {})) toast(s, notice);
  forget_side_cache(s);
  refresh_states(s);
}

void cmd_panel(AppState& s, const IpcMessage& m) {
  auto open = flag_arg(m.body, "open");
  if (!open) toggle_panel(s, page_arg(m.body));
  else if (*open) open_panel(s, page_arg(m.body));
  else close_popup(s);
}

void cmd_key(AppState& s, const IpcMessage& m) { key_action(s, text_arg(m.body, "a")); }

void cmd_devtools(AppState& s, const IpcMessage&) { toggle_devtools(s); }

void cmd_restart(AppState& s, const IpcMessage&) { request_quit(s, true); }

// The bar and the games column of a starting browser, once its first page
// is in (or their time has come). An engine that cannot make the bar is
// reported as at start-up.
void make_first_bar(AppState& s) {
  if (!s.lifecycle.bar_due) return;
  s.lifecycle.bar_due.reset();
  auto bar = create_shell_view(s, "bar");
  if (!bar) {
    report_startup_failure(s.platform->system(), s.data_dir.root, bar.error());
    request_quit(s, false);
    return;
  }
  s.bar = std::move(*bar);
  if (s.settings.games_side) set_side_view(s, true);  // lays the views out
  else layout(s);
}

void on_event(AppState& s, UserEvent& event) {
  if (auto* load = std::get_if<PageLoad>(&event); load && !load->started) make_first_bar(s);
  else if (std::holds_alternative<LoadFailed>(event)) make_first_bar(s);
}

std::optional<TimePoint> timer(AppState& s, TimePoint now) {
  std::optional<TimePoint> next;
  if (s.lifecycle.bar_due) {
    if (now >= *s.lifecycle.bar_due) make_first_bar(s);
    else next = s.lifecycle.bar_due;
  }
  if (s.lifecycle.trim_due) {
    if (now >= *s.lifecycle.trim_due) {
      s.lifecycle.trim_due.reset();
      s.lifecycle.trimmed = true;
      s.platform->system().release_free_memory();
    } else {
      next = next ? std::min(*next, *s.lifecycle.trim_due) : s.lifecycle.trim_due;
    }
  }
  // A popup whose page never says its size gets one.
  if (s.popup && !s.popup->requested && now >= s.popup->opened + kPopupSizeFallback)
    apply_popup_size(s, {380, 520});
  if (s.popup && !s.popup->requested) {
    TimePoint wake = s.popup->opened + kPopupWake;
    next = next ? std::min(*next, wake) : wake;
  }
  return next;
}

void panel_section(AppState& s, OrderedJson& j) {
  j["version"] = kAppVersion;
  j["dataDir"] = s.data_dir.root.string();
  j["page"] = {{"seq", s.panel.seq}, {"name", s.panel.page}};
}

constexpr Command kCommands[] = {
    {"ready", cmd_ready}, {"panel", cmd_panel},     {"key", cmd_key},
    {"devtools", cmd_devtools}, {"restart", cmd_restart},
};

}  // namespace

const Feature& shell_feature() {
  static constexpr Feature f{.commands = kCommands, .on_event = on_event, .timer = timer, .panel = panel_section};
  return f;
}

}  // namespace vesk
