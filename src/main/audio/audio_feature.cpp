#include "main/audio/audio_feature.h"

#include "audio/audio_worker.h"
#include "audio/stream_label.h"
#include "main/state/snapshots.h"
#include "util/text.h"

namespace vesk {

namespace {

AudioCommand wanted_of(const Settings& set) { return {set.audio_device, set.audio_volume, set.audio_mute}; }

// The worker gets the settings as they are now; a worker that is gone (no
// sound server at start) is not missed.
void send_audio_command(AppState& s) {
  if (s.audio.tx) (void)s.audio.tx->send(wanted_of(s.settings));
}

void changed(AppState& s, const IpcMessage& m, bool push) {
  // A missing commit counts as true, since an empty optional differs from false: {"v": 40} is
  // saved, {"v": 40, "commit": false} only reaches the worker.
  const bool commit = flag_arg(m.body, "commit") != false;
  if (commit) (void)save_settings(s);
  send_audio_command(s);
  if (push) push_panel_state(s);
}

const Json& arg(const IpcMessage& m, const char* key) {
  // Static because the function returns a reference: the null handed back for an absent key must
  // outlive the call.
  static const Json kNone;
  if (!m.body.is_object()) return kNone;
  auto it = m.body.find(key);
  return it == m.body.end() ? kNone : *it;
}

void cmd_dev(AppState& s, const IpcMessage& m) {
  auto id = device_of(arg(m, "id"));
  if (!id) return;  // no device has such a name
  s.settings.audio_device = std::move(*id);
  changed(s, m, true);
}

void cmd_vol(AppState& s, const IpcMessage& m) {
  s.settings.audio_volume = volume_of(arg(m, "v"));
  // A drag changes the sound live; the disk and the panel follow once, when
  // it ends.
  changed(s, m, flag_arg(m.body, "commit") != false);
}

void cmd_mute(AppState& s, const IpcMessage& m) {
  // Anything but an explicit true, a missing flag included, unmutes.
  s.settings.audio_mute = flag_arg(m.body, "on") == true;
  changed(s, m, true);
}

constexpr Command kCommands[] = {
    {"audio.dev", cmd_dev}, {"audio.vol", cmd_vol}, {"audio.mute", cmd_mute}, {"audio.*"}};

// Once the bar is there (it comes with the first page, or at its latest
// time).
void run_held_worker(AppState& s) {
  if (!s.audio.held_worker || s.lifecycle.bar_due) return;
  auto run = std::move(s.audio.held_worker);
  s.audio.held_worker = nullptr;
  run();
}

void on_event(AppState& s, UserEvent& e) {
  run_held_worker(s);
  if (auto* d = std::get_if<AudioDevices>(&e)) {
    s.audio.devices = std::move(d->devices);
    s.audio.default_id = std::move(d->default_id);
    s.audio.reachable = d->reachable;
    push_panel_state(s);
  } else if (auto* saved = std::get_if<AudioDeviceSaved>(&e)) {
    // The worker plays there already: nothing to send back.
    auto id = device_of(Json(saved->id));
    if (!id) return;
    s.settings.audio_device = std::move(*id);
    (void)save_settings(s);
    push_panel_state(s);
  }
}

std::optional<TimePoint> timer(AppState& s, TimePoint) {
  run_held_worker(s);
  return s.audio.held_worker ? s.lifecycle.bar_due : std::nullopt;
}

void quit(AppState& s) {
  // A worker that never ran has nothing to release.
  s.audio.held_worker = nullptr;
  if (s.audio.tx) (void)s.audio.tx->send(std::nullopt);
}

// With no worker the flag is null and this is false; otherwise it stays true until the worker
// function has returned, not merely until quit has sent its message.
bool busy(const AppState& s) { return s.audio.ended && !s.audio.ended->load(); }

void panel_section(AppState& s, OrderedJson& j) {
  const Settings& set = s.settings;
  OrderedJson devices = OrderedJson::array();
  for (const AudioDevice& d : s.audio.devices)
    devices.push_back({{"id", d.id}, {"name", d.name},
                       {"default", !s.audio.default_id.empty() && ascii_lower(d.id) == ascii_lower(s.audio.default_id)}});
  j["audio"] = {{"devices", std::move(devices)}, {"dev", set.audio_device}, {"vol", set.audio_volume},
                {"mute", set.audio_mute}, {"server", s.audio.reachable}};
}

}  // namespace

void start_audio(AppState& s) {
  std::unique_ptr<SoundServer> made = s.platform->sound_server();
  if (!made) {
    s.audio.reachable = false;
    return;
  }
  std::shared_ptr<SoundServer> server(std::move(made));
  const std::string run_id = new_run_id();
  server->label_web_processes(stream_label(run_id));
  auto tx = std::make_shared<AudioChannel>();
  s.audio.tx = tx;
  ProxyPtr proxy = s.proxy;
  AppState* state = &s;
  s.audio.held_worker = [state, server, tx, proxy, run_id] {
    // What the person chose meanwhile is in the settings.
    const AudioCommand initial = wanted_of(state->settings);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    state->audio.ended = ended;
    state->workers.run([server, tx, ended, proxy, run_id, initial] {
      run_audio_worker(*server, *tx, run_id, initial, [proxy](UserEvent e) { return proxy->post(std::move(e)); });
      ended->store(true);
    });
  };
}

const Feature& audio_feature() {
  static constexpr Feature f{.commands = kCommands, .on_event = on_event, .timer = timer, .quit = quit,
                             .busy = busy, .panel = panel_section};
  return f;
}

}  // namespace vesk
