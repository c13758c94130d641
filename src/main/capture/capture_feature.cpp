#include "main/capture/capture_feature.h"

#include "main/ipc/toast.h"
#include "main/state/snapshots.h"
#include "settings/i18n/linux_texts.h"

namespace vesk {

namespace {

void apply(AppState& s, bool on, bool report) {
  const bool ok = s.window->exclude_from_capture(on);
  // A change that failed leaves the window as it was, and the setting too:
  // on a system that cannot do it, the stored wish survives for one that
  // can (a settings file brought from elsewhere).
  if (ok) {
    s.capture_excluded = on;
    s.settings.anti_stream = on;
    (void)save_settings(s);
  }
  if (!report) return;
  if (on && ok) toast(s, "Anti-stream activ\xC3\xA9 : vesk est invisible en stream");
  else if (on) toast(s, std::string(linux_texts::kAntiStreamUnavailable));
  else toast(s, "Anti-stream coup\xC3\xA9");
  push_panel_state(s);
}

void cmd_stream(AppState& s, const IpcMessage& m) { apply(s, flag_arg(m.body, "on") == true, true); }

constexpr Command kCommands[] = {{"stream", cmd_stream}};

void start(AppState& s) {
  if (s.settings.anti_stream) apply(s, true, false);
}

void panel_section(AppState& s, OrderedJson& j) {
  // The state that holds, not the one asked for.
  j["stream"] = s.capture_excluded;
  // Whether the switch can do anything here; the page says why not.
  j["streamCan"] = s.window->can_exclude_from_capture();
}

}  // namespace

const Feature& capture_feature() {
  static constexpr Feature f{.commands = kCommands, .start = start, .panel = panel_section};
  return f;
}

}  // namespace vesk
