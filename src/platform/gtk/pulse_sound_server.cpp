/*
 * Connects the browser to the desktop's sound server: it labels the web processes' streams, reads
 * devices and streams into a snapshot, and moves, mutes or sets the volume of single streams.
 * connect() starts libpulse's own loop thread and subscribes to changes. Each later request starts
 * under that loop's lock and blocks until callbacks on the loop's thread have finished it or the
 * time limit passes. An event passes on no details: the owner only gets a changed_ call and must
 * read() again. Until connect() succeeds, read() and the stream commands just report failure.
 */
#include "platform/gtk/pulse_sound_server.h"

#include <cstdlib>
#include <map>

#include "platform/gtk/pulse_library.h"

namespace vesk::gtk {

namespace {

// Every call to the server gives up after this long: a server that hangs
// counts as gone, and the worker reconnects.
constexpr pa_usec_t kCallLimit = 3 * PA_USEC_PER_SEC;
// The key the server's stream memory files vesk's streams under, whatever
// role the engine gives them: moving them never changes where another
// program's streams of the same role go.
constexpr const char* kRestoreId = "sink-input-by-application-name:vesk";
// Reaches a stream through its web process's environment and comes back in on_input, so the reader
// can tell which run a stream belongs to.
constexpr const char* kRunProperty = "vesk.run";

// libpulse's calls, once connect has found the library.
const PulseLibrary& pa() { return *pulse_library(); }

// A property value as libpulse's property-list text wants it.
std::string quoted(const std::string& v) {
  std::string out = "'";
  // Quotes and backslashes are dropped rather than escaped, as either could upset the quoting:
  // it's becomes 'its'.
  for (char c : v)
    if (c != '\'' && c != '\\') out += c;
  return out + "'";
}

class PulseSoundServer final : public SoundServer {
 public:
  explicit PulseSoundServer(SetWebProcessEnv set_env) : set_env_(std::move(set_env)) {}
  ~PulseSoundServer() override { disconnect(); }

  void label_web_processes(const StreamLabel& label) override {
    std::string props = "application.name=" + quoted(label.app_name) + " application.icon_name=" +
                        quoted(label.icon_name) + " " + kRunProperty + "=" + quoted(label.run_id) +
                        " module-stream-restore.id=" + quoted(kRestoreId);
    // What the person set for their own reasons stays, ours after it.
    if (const char* before = std::getenv("PULSE_PROP_OVERRIDE"); before && *before)
      props = std::string(before) + " " + props;
    set_env_("PULSE_PROP_OVERRIDE", props);
  }

  bool connect(std::function<void()> changed) override {
    // A live connection keeps its earlier callback; the one passed in now is dropped.
    if (ready()) return true;
    if (!pulse_library()) return false;
    // Frees what a lost connection left behind. With the old loop thread gone, changed_ can be
    // replaced without a lock.
    disconnect();
    changed_ = std::move(changed);
    loop_ = pa().threaded_mainloop_new();
    if (!loop_) return false;
    pa_proplist* props = pa().proplist_new();
    pa().proplist_sets(props, PA_PROP_APPLICATION_NAME, "vesk");
    pa().proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "vesk");
    ctx_ = pa().context_new_with_proplist(pa().threaded_mainloop_get_api(loop_), "vesk", props);
    pa().proplist_free(props);
    if (!ctx_) return false;
    // Both callbacks are set before the loop's thread starts, so no lock is needed yet.
    pa().context_set_state_callback(ctx_, &PulseSoundServer::on_state, this);
    pa().context_set_subscribe_callback(ctx_, &PulseSoundServer::on_event, this);
    if (pa().context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa().threaded_mainloop_start(loop_) < 0) {
      disconnect();
      return false;
    }
    pa().threaded_mainloop_lock(loop_);
    // A failed or ended context stops the wait early, hence the second test for READY. wait_for
    // checks before it sleeps, so a state reached before the lock was taken is not missed.
    const bool up = wait_for([this] {
      auto st = pa().context_get_state(ctx_);
      return st == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(st);
    }) && pa().context_get_state(ctx_) == PA_CONTEXT_READY;
    bool subscribed = false;
    if (up) {
      auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SINK_INPUT |
                                                      PA_SUBSCRIPTION_MASK_SERVER);
      subscribed = run(pa().context_subscribe(ctx_, mask, &PulseSoundServer::on_success, this));
    }
    // The lock must be released before disconnect(), which joins the loop's thread: that thread
    // cannot finish while this one holds the lock.
    pa().threaded_mainloop_unlock(loop_);
    if (!up || !subscribed) {
      disconnect();
      return false;
    }
    return true;
  }

  std::optional<SoundState> read() override {
    if (!ready()) return std::nullopt;
    Reading r;
    pa().threaded_mainloop_lock(loop_);
    // The list callbacks write through this pointer into the local r. A run() that times out
    // cancels its operation, so no callback is left to write to r once this method has returned.
    reading_ = &r;
    bool ok = run(pa().context_get_server_info(ctx_, &PulseSoundServer::on_server, this)) &&
              run(pa().context_get_sink_info_list(ctx_, &PulseSoundServer::on_sink, this)) &&
              run(pa().context_get_sink_input_info_list(ctx_, &PulseSoundServer::on_input, this));
    reading_ = nullptr;
    pa().threaded_mainloop_unlock(loop_);
    if (!ok) return std::nullopt;
    SoundState st;
    st.default_id = r.default_sink;
    for (auto& [index, device] : r.sinks) st.devices.push_back(device);
    // Rebuilt at each successful read, so set_volume knows the channel count of the streams last
    // seen. No lock guards the map: both methods have to be called from the same thread.
    channels_.clear();
    for (const Input& in : r.inputs) {
      auto sink = r.sinks.find(in.sink);
      // A stream whose sink is missing from the list, such as one added between the two requests,
      // gets an empty device id.
      st.streams.push_back({in.index, sink == r.sinks.end() ? "" : sink->second.id, in.run, in.volume, in.mute});
      channels_[in.index] = in.channels;
    }
    return st;
  }

  bool move(std::uint32_t stream, const std::string& device) override {
    return call([&] { return pa().context_move_sink_input_by_name(ctx_, stream, device.c_str(), &PulseSoundServer::on_success, this); });
  }

  bool set_volume(std::uint32_t stream, unsigned volume) override {
    auto ch = channels_.find(stream);
    pa_cvolume cv;
    // Every channel gets the same level, so a left-right balance is lost. A stream not seen by the
    // last read() is taken as stereo. Requests above 100 are cut to 100, and adding 0.5 rounds: 33
    // gives 21626.88, stored as 21627.
    pa().cvolume_set(&cv, ch == channels_.end() || ch->second == 0 ? 2 : ch->second,
                   static_cast<pa_volume_t>(PA_VOLUME_NORM * static_cast<double>(std::min(volume, 100u)) / 100.0 + 0.5));
    return call([&] { return pa().context_set_sink_input_volume(ctx_, stream, &cv, &PulseSoundServer::on_success, this); });
  }

  bool set_mute(std::uint32_t stream, bool mute) override {
    return call([&] { return pa().context_set_sink_input_mute(ctx_, stream, mute ? 1 : 0, &PulseSoundServer::on_success, this); });
  }

  void release_routing() override {
    // Only vesk's own entry of the server's stream memory; a server without
    // that memory (PipeWire's may lack it) just refuses.
    const char* const ids[] = {kRestoreId, nullptr};
    (void)call([&] { return pa().ext_stream_restore_delete(ctx_, ids, &PulseSoundServer::on_success, this); });
  }

  void disconnect() override {
    if (!loop_) return;
    pa().threaded_mainloop_lock(loop_);
    if (ctx_) {
      // Cleared first, so that closing the context on purpose does not reach on_state and get
      // reported as a change.
      pa().context_set_state_callback(ctx_, nullptr, nullptr);
      pa().context_set_subscribe_callback(ctx_, nullptr, nullptr);
      pa().context_disconnect(ctx_);
      pa().context_unref(ctx_);
      ctx_ = nullptr;
    }
    pa().threaded_mainloop_unlock(loop_);
    pa().threaded_mainloop_stop(loop_);
    pa().threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }

 private:
  struct Input {
    std::uint32_t index = 0;
    std::uint32_t sink = 0;
    std::string run;
    std::uint8_t channels = 0;
    unsigned volume = 100;
    bool mute = false;
  };
  struct Late {
    pa_threaded_mainloop* loop;
    bool passed = false;
  };
  struct Reading {
    std::string default_sink;
    std::map<std::uint32_t, SoundDevice> sinks;
    std::vector<Input> inputs;
  };

  bool ready() const { return ctx_ && pa().context_get_state(ctx_) == PA_CONTEXT_READY; }

  // With the loop locked: waits until done() or the call limit, letting the
  // loop's thread run meanwhile.
  template <class Done>
  bool wait_for(Done done) {
    Late late{loop_};
    // The timer points at late on this stack frame, so it must be freed before returning. Its
    // signal wakes the wait below even when the server never answers.
    pa_time_event* timer = pa().context_rttime_new(ctx_, pa().rtclock_now() + kCallLimit, &PulseSoundServer::on_late, &late);
    while (!done() && !late.passed) pa().threaded_mainloop_wait(loop_);
    if (timer) pa().threaded_mainloop_get_api(loop_)->time_free(timer);
    return done();
  }

  // With the loop locked: one operation to its end.
  bool run(pa_operation* op) {
    if (!op) return false;
    // Resetting after the operation was started is fine: the caller has held the lock since before
    // the start, so no callback can run until wait_for lets go of it.
    success_ = true;
    const bool done = wait_for([op] { return pa().operation_get_state(op) != PA_OPERATION_RUNNING; });
    // DONE only means that the server answered; a refusal arrives through the callback, which
    // clears success_.
    const bool ok = done && pa().operation_get_state(op) == PA_OPERATION_DONE && success_;
    if (!done) pa().operation_cancel(op);
    pa().operation_unref(op);
    return ok;
  }

  // Takes a function rather than a started operation, because the request itself must be made
  // under the lock.
  template <class Start>
  bool call(Start start) {
    if (!ready()) return false;
    pa().threaded_mainloop_lock(loop_);
    const bool ok = run(start());
    pa().threaded_mainloop_unlock(loop_);
    return ok;
  }

  // Like on_event, this runs on the loop's thread with the lock held. changed_ must therefore not
  // call back into connect(), read() or the commands, which lock and wait for this very thread; it
  // should only wake another one.
  static void on_state(pa_context*, void* self) {
    auto* me = static_cast<PulseSoundServer*>(self);
    pa().threaded_mainloop_signal(me->loop_, 0);
    if (me->changed_) me->changed_();  // a lost server is a change too
  }
  static void on_event(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* self) {
    auto* me = static_cast<PulseSoundServer*>(self);
    if (me->changed_) me->changed_();
  }
  static void on_success(pa_context*, int ok, void* self) {
    auto* me = static_cast<PulseSoundServer*>(self);
    if (!ok) me->success_ = false;
    pa().threaded_mainloop_signal(me->loop_, 0);
  }
  static void on_late(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
    auto* late = static_cast<Late*>(data);
    late->passed = true;
    pa().threaded_mainloop_signal(late->loop, 0);
  }
  static void on_server(pa_context*, const pa_server_info* i, void* self) {
    auto* me = static_cast<PulseSoundServer*>(self);
    if (i && i->default_sink_name) me->reading_->default_sink = i->default_sink_name;
    pa().threaded_mainloop_signal(me->loop_, 0);
  }
  static void on_sink(pa_context*, const pa_sink_info* i, int eol, void* self) {
    auto* me = static_cast<PulseSoundServer*>(self);
    // Called once per sink, then once more with no sink and eol above zero; a negative eol means
    // that the request failed. The signal after each entry is harmless, since wait_for tests the
    // operation's state again.
    if (eol < 0) me->success_ = false;
    if (i && i->name) me->reading_->sinks[i->index] = {i->name, i->description ? i->description : ""};
    pa().threaded_mainloop_signal(me->loop_, 0);
  }
  static void on_input(pa_context*, const pa_sink_input_info* i, int eol, void* self) {
    auto* me = static_cast<PulseSoundServer*>(self);
    if (eol < 0) me->success_ = false;
    if (i) {
      const char* run = i->proplist ? pa().proplist_gets(i->proplist, kRunProperty) : nullptr;
      // The loudest channel, in percent as the mixer shows it.
      const pa_volume_t v = pa().cvolume_max(&i->volume);
      // Rounds to the nearest percent, so a level written by set_volume reads back unchanged:
      // 21627 * 100 + 32768 is 2195468, and divided by 65536 gives 33. The 64-bit product keeps
      // large volumes from wrapping. A stream amplified elsewhere can read above 100: 98304 gives
      // 150.
      const auto percent = static_cast<unsigned>((static_cast<std::uint64_t>(v) * 100 + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM);
      me->reading_->inputs.push_back({i->index, i->sink, run ? run : "", i->channel_map.channels, percent, i->mute != 0});
    }
    pa().threaded_mainloop_signal(me->loop_, 0);
  }

  SetWebProcessEnv set_env_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* ctx_ = nullptr;
  std::function<void()> changed_;
  // Non-null only while read() holds the lock and waits for its three requests.
  Reading* reading_ = nullptr;
  bool success_ = true;
  std::map<std::uint32_t, std::uint8_t> channels_;
};

}  // namespace

std::unique_ptr<SoundServer> make_pulse_sound_server(SetWebProcessEnv set_env) {
  return std::make_unique<PulseSoundServer>(std::move(set_env));
}

}  // namespace vesk::gtk
