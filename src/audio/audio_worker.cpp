/*
 * Keeps the program's own sound streams on the wanted device and level by repeating one pass over
 * the sound server. The loop at the end runs a pass, sleeps until a command, a change report, the
 * stop value or a deadline, then runs the next. Each pass works from one snapshot of the server,
 * and the per-stream maps, keyed by stream index, carry what was done from one pass to the next.
 * Losing the connection empties those maps but keeps the wanted state.
 */
#include "audio/audio_worker.h"

#include <algorithm>

namespace vesk {

namespace {

bool has_device(const SoundState& st, const std::string& id) {
  return !id.empty() && std::any_of(st.devices.begin(), st.devices.end(),
                                    [&](const SoundDevice& d) { return d.id == id; });
}

// Order counts: the same devices listed in another order compare as different.
bool same(const AudioDevices& a, const AudioDevices& b) {
  if (a.default_id != b.default_id || a.reachable != b.reachable || a.devices.size() != b.devices.size())
    return false;
  for (std::size_t i = 0; i < a.devices.size(); ++i)
    if (a.devices[i].id != b.devices[i].id || a.devices[i].name != b.devices[i].name) return false;
  return true;
}

// Serves maps and sets alike: an element with a `first` is looked up by its key, any other by
// itself.
template <class Map>
void keep_only(Map& m, const std::set<std::uint32_t>& live) {
  std::erase_if(m, [&](const auto& e) {
    if constexpr (requires { e.first; }) return !live.contains(e.first);
    else return !live.contains(e);
  });
}

}  // namespace

AudioWorker::AudioWorker(SoundServer& server, std::string run_id, AudioCommand initial, Post post,
                         std::function<void()> on_change, std::function<Clock::time_point()> now)
    : server_(server), run_id_(std::move(run_id)), wanted_(std::move(initial)), post_(std::move(post)),
      on_change_(std::move(on_change)), now_(std::move(now)) {}

// The comparisons need the old wanted state, so it is replaced last. Clearing the volume records
// makes the next pass set every stream again, with fresh repeats.
void AudioWorker::command(const AudioCommand& c) {
  if (c.volume != wanted_.volume || c.mute != wanted_.mute) volume_done_.clear();
  if (c.device != wanted_.device) tries_.clear();
  wanted_ = c;
}

void AudioWorker::lost() {
  connected_ = false;
  // Stream handles belong to the connection that gave them.
  routed_.clear();
  tries_.clear();
  volume_done_.clear();
  report(AudioDevices{{}, "", false});
}

void AudioWorker::report(const AudioDevices& now) {
  // Nothing known yet and nothing found is no news.
  const AudioDevices& before = last_report_ ? *last_report_ : AudioDevices{};
  if (same(before, now)) return;
  last_report_ = now;
  post_(now);
}

bool AudioWorker::pass() {
  if (!connected_) {
    if (!server_.connect(on_change_)) {
      lost();
      return false;
    }
    connected_ = true;
  }
  auto st = server_.read();
  if (!st) {
    server_.disconnect();
    lost();
    return false;
  }
  AudioDevices devices{{}, st->default_id, true};
  for (const SoundDevice& d : st->devices) devices.devices.push_back({d.id, d.name});
  report(devices);

  std::vector<SoundStream> ours;
  std::set<std::uint32_t> live;
  // An empty run id owns no stream; without that test, streams carrying an empty id would match
  // it.
  for (const SoundStream& s : st->streams)
    if (!run_id_.empty() && s.run_id == run_id_) {
      ours.push_back(s);
      live.insert(s.index);
    }
  keep_only(routed_, live);
  keep_only(tries_, live);
  keep_only(volume_done_, live);

  // Adoption comes before routing, which would otherwise move the stream back from the device the
  // person just chose.
  adopt(*st, ours);
  route(*st, ours);
  apply_volume(ours);
  // Routing may have dropped the connection since the first read.
  return connected_;
}

void AudioWorker::adopt(const SoundState& st, const std::vector<SoundStream>& ours) {
  for (const SoundStream& s : ours) {
    auto it = routed_.find(s.index);
    // A stream with no record is new, so its device says nothing about a choice.
    if (it == routed_.end() || it->second == s.device) continue;
    const std::string& was = it->second;
    // The server moved it: its device went away, or came back.
    const bool server_move = !has_device(st, was) || !has_device(st, s.device);
    // It follows the default, as asked.
    const bool following = wanted_.device.empty() && s.device == st.default_id;
    if (server_move || following || s.device == wanted_.device) {
      it->second = s.device;
      continue;
    }
    // The person moved vesk's sound in the desktop's mixer: that device is
    // vesk's from now on.
    wanted_.device = s.device;
    // The first moved stream decides. Without this, a second one found elsewhere, if its move
    // failed, would pass for a newer choice next time.
    routed_.clear();
    tries_.clear();
    post_(AudioDeviceSaved{s.device});
    return;
  }
}

void AudioWorker::route(const SoundState& st, const std::vector<SoundStream>& ours) {
  // A chosen device that is gone: the default plays until it is back.
  const std::string target = has_device(st, wanted_.device) ? wanted_.device : st.default_id;
  // Also stops here when the server names no default, since an empty id matches no device.
  if (!has_device(st, target)) return;
  std::vector<std::uint32_t> moved;
  for (const SoundStream& s : ours) {
    if (s.device == target) {
      routed_[s.index] = target;
      continue;
    }
    Tries& t = tries_[s.index];
    // Tries count per target: after three failures towards "usb" the stream is left alone, but a
    // new target starts again at 0.
    if (t.target != target) t = {target, 0};
    if (t.count >= kMaxRouteTries) continue;
    if (server_.move(s.index, target)) moved.push_back(s.index);
    else ++t.count;
  }
  if (moved.empty()) return;
  // Where they landed, not where they were sent: a move the server did not
  // carry out must not look like the person's choice at the next pass.
  auto after = server_.read();
  if (!after) {
    server_.disconnect();
    lost();
    return;
  }
  for (const SoundStream& s : after->streams) {
    if (std::find(moved.begin(), moved.end(), s.index) == moved.end()) continue;
    routed_[s.index] = s.device;
    if (s.device != target) ++tries_[s.index].count;
  }
}

void AudioWorker::apply_volume(const std::vector<SoundStream>& ours) {
  if (!connected_) return;
  // A wanted 150 is sent and compared as 100; compared unclamped, it would never look as set.
  const unsigned volume = std::min(wanted_.volume, kMaxVolume);
  const auto now = now_();
  for (const SoundStream& s : ours) {
    auto done = volume_done_.find(s.index);
    if (done != volume_done_.end()) {
      const bool as_set = s.volume == volume && s.mute == wanted_.mute;
      // Each repeat restarts the hold. Set at 0 s and found changed at 1 s, the level is set again
      // and guarded until 6 s; a change first seen at 7 s stays.
      const bool engines = now - done->second.at < kVolumeHold && done->second.repeats < kMaxVolumeRepeats;
      if (as_set || !engines) continue;
    }
    // A failure records nothing, so a new stream is tried again at the next pass.
    if (!server_.set_volume(s.index, volume) || !server_.set_mute(s.index, wanted_.mute)) continue;
    if (done == volume_done_.end()) volume_done_[s.index] = {now, 0};
    else done->second = {now, done->second.repeats + 1};
  }
}

void AudioWorker::finish() {
  if (!connected_) return;
  server_.release_routing();
  server_.disconnect();
  connected_ = false;
}

void run_audio_worker(SoundServer& server, AudioChannel& channel, const std::string& run_id,
                      const AudioCommand& initial, const AudioWorker::Post& post, const AudioTimings& timings) {
  using Clock = AudioChannel::Clock;
  AudioWorker worker(server, run_id, initial, post, [&channel] { channel.poke(); });
  auto backoff = timings.reconnect_first;
  for (;;) {
    const bool up = worker.pass();
    const auto wait = up ? timings.idle : backoff;
    // Failed passes wait 500, 1000, 2000, 4000, then 8000 ms with the default timings; one success
    // returns to 500.
    backoff = up ? timings.reconnect_first : std::min(backoff * 2, timings.reconnect_max);
    auto wake = channel.wait_until(Clock::now() + wait);
    if (wake.kind == AudioChannel::Wake::Kind::Changed) {
      // Changes come in bursts: one pass for the burst. A command or the
      // stop still comes through at once.
      wake = channel.wait_until(Clock::now() + timings.settle, false);
      if (wake.kind == AudioChannel::Wake::Kind::Timeout) continue;
    }
    // A plain timeout matches neither test and simply leads to the next pass.
    if (wake.kind == AudioChannel::Wake::Kind::Stop) break;
    if (wake.kind == AudioChannel::Wake::Kind::Command) worker.command(wake.command);
  }
  worker.finish();
  channel.close();
}

}  // namespace vesk
