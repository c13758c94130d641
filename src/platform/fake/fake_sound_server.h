#pragma once
// A sound server in memory for tests: devices, a default, streams of vesk
// and of other programs. It records every call, can refuse moves, carry
// them out wrongly, go away and come back with new stream handles. The
// state is shared and locked, so a test can look at it while a worker
// thread drives it.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound_server.h"

namespace vesk::fake {

struct FakeSound {
  std::mutex mu;
  SoundState state;
  bool up = true;            // answers at all
  int refuse_moves = 0;      // this many next moves fail
  int ignore_moves = 0;      // this many next moves "succeed" and do nothing
  int connects = 0;
  int generation = 0;        // bumped by restart()
  int releases = 0;
  std::optional<StreamLabel> label;
  std::vector<std::pair<std::uint32_t, std::string>> moves;  // every move asked
  // Each stream's volume and mute, as vesk set them or as a test sets them
  // in the mixer's or the engine's place; read() reports them.
  std::map<std::uint32_t, unsigned> volume;
  std::map<std::uint32_t, bool> mute;
  std::vector<std::uint32_t> volume_calls;
  std::function<void()> changed;
  std::uint32_t next_index = 1;

  // Under the lock, by the test.
  std::uint32_t add_stream(const std::string& device, const std::string& run_id);
  void unplug(const std::string& device);  // its streams go to the default
  void plug(const std::string& id, const std::string& name);
  void restart();                          // new handles for every stream
  void notify();
};

class FakeSoundServer final : public SoundServer {
 public:
  explicit FakeSoundServer(std::shared_ptr<FakeSound> sound) : sound_(std::move(sound)) {}
  void label_web_processes(const StreamLabel& label) override;
  bool connect(std::function<void()> changed) override;
  std::optional<SoundState> read() override;
  bool move(std::uint32_t stream, const std::string& device) override;
  bool set_volume(std::uint32_t stream, unsigned volume) override;
  bool set_mute(std::uint32_t stream, bool mute) override;
  void release_routing() override;
  void disconnect() override;

 private:
  bool live() const { return connected_ && sound_->up && generation_ == sound_->generation; }
  std::shared_ptr<FakeSound> sound_;
  bool connected_ = false;
  int generation_ = 0;  // the server's life this connection belongs to
};

}  // namespace vesk::fake
