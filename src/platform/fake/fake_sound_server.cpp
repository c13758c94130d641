/*
 * Plays a sound server whose state lives in a FakeSound, which outlasts single connections and
 * which the test changes directly. FakeSoundServer is the client side: it takes `mu` around its
 * use of that shared state, and connect() has to succeed before reads and changes can. A restart
 * raises the generation, so a client must connect again, which also registers its change callback
 * anew.
 */
#include "platform/fake/fake_sound_server.h"

#include <algorithm>

namespace vesk::fake {

std::uint32_t FakeSound::add_stream(const std::string& device, const std::string& run_id) {
  state.streams.push_back({next_index, device, run_id});
  return next_index++;
}

void FakeSound::unplug(const std::string& device) {
  std::erase_if(state.devices, [&](const SoundDevice& d) { return d.id == device; });
  // Runs after the device is erased, so the default falls to the first one left, and the streams
  // then follow it. With devices a and b and default a, unplugging a makes b the default and moves
  // a's streams there; with none left, both become empty.
  if (state.default_id == device) state.default_id = state.devices.empty() ? "" : state.devices[0].id;
  for (SoundStream& s : state.streams)
    if (s.device == device) s.device = state.default_id;
}

void FakeSound::plug(const std::string& id, const std::string& name) { state.devices.push_back({id, name}); }

void FakeSound::restart() {
  // Volume and mute are stored by index, so settings made under the old numbers no longer apply to
  // these streams.
  for (SoundStream& s : state.streams) s.index = next_index++;
  changed = nullptr;
  ++generation;  // the old connection is gone: read() fails until reconnected
}

void FakeSound::notify() {
  if (changed) changed();
}

void FakeSoundServer::label_web_processes(const StreamLabel& label) {
  std::lock_guard lock(sound_->mu);
  sound_->label = label;
}

bool FakeSoundServer::connect(std::function<void()> changed) {
  std::lock_guard lock(sound_->mu);
  if (!sound_->up) return false;
  connected_ = true;
  ++sound_->connects;
  generation_ = sound_->generation;
  sound_->changed = std::move(changed);
  return true;
}

std::optional<SoundState> FakeSoundServer::read() {
  std::lock_guard lock(sound_->mu);
  if (!live()) return std::nullopt;
  SoundState st = sound_->state;
  // Overlays the stored settings on the copy; the shared state keeps its own values.
  for (SoundStream& s : st.streams) {
    if (auto v = sound_->volume.find(s.index); v != sound_->volume.end()) s.volume = v->second;
    if (auto m = sound_->mute.find(s.index); m != sound_->mute.end()) s.mute = m->second;
  }
  return st;
}

bool FakeSoundServer::move(std::uint32_t stream, const std::string& device) {
  std::lock_guard lock(sound_->mu);
  // Recorded before any check, so failed attempts show up too.
  sound_->moves.emplace_back(stream, device);
  if (!live()) return false;
  if (sound_->refuse_moves > 0) {
    --sound_->refuse_moves;
    return false;
  }
  // Reports success but moves nothing. With one refusal and one ignored move set, the first call
  // returns false, the second true without effect, and the third really moves the stream.
  if (sound_->ignore_moves > 0) {
    --sound_->ignore_moves;
    return true;
  }
  auto& st = sound_->state;
  auto s = std::find_if(st.streams.begin(), st.streams.end(), [&](const SoundStream& x) { return x.index == stream; });
  auto d = std::find_if(st.devices.begin(), st.devices.end(), [&](const SoundDevice& x) { return x.id == device; });
  if (s == st.streams.end() || d == st.devices.end()) return false;
  s->device = device;
  return true;
}

bool FakeSoundServer::set_volume(std::uint32_t stream, unsigned volume) {
  std::lock_guard lock(sound_->mu);
  if (!live()) return false;
  sound_->volume_calls.push_back(stream);
  sound_->volume[stream] = volume;
  return true;
}

bool FakeSoundServer::set_mute(std::uint32_t stream, bool mute) {
  std::lock_guard lock(sound_->mu);
  if (!live()) return false;
  sound_->mute[stream] = mute;
  return true;
}

void FakeSoundServer::release_routing() {
  std::lock_guard lock(sound_->mu);
  // The generation is not compared here, so a connection made before a restart still counts.
  if (connected_ && sound_->up) ++sound_->releases;
}

void FakeSoundServer::disconnect() { connected_ = false; }

}  // namespace vesk::fake
