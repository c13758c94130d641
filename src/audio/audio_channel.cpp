/*
 * Passes work to the waiting thread through single slots guarded by one mutex: a second command
 * overwrites an unread first, and repeated stops or pokes count once.
 */
#include "audio/audio_channel.h"

namespace vesk {

bool AudioChannel::send(std::optional<AudioCommand> command) {
  {
    std::lock_guard lock(mu_);
    if (closed_) return false;
    if (command) pending_ = std::move(*command);
    else stop_ = true;
  }
  cv_.notify_one();
  return true;
}

void AudioChannel::poke() {
  {
    std::lock_guard lock(mu_);
    changed_ = true;
  }
  cv_.notify_one();
}

void AudioChannel::close() {
  std::lock_guard lock(mu_);
  closed_ = true;
}

AudioChannel::Wake AudioChannel::wait_until(Clock::time_point deadline, bool changes) {
  std::unique_lock lock(mu_);
  // The condition is tested before sleeping, so nothing set while the worker was busy is missed.
  // With `changes` false, changed_ stays set for a later wait.
  cv_.wait_until(lock, deadline, [&] { return stop_ || pending_ || (changes && changed_); });
  if (stop_) return {Wake::Kind::Stop, {}};
  if (pending_) {
    Wake w{Wake::Kind::Command, std::move(*pending_)};
    pending_.reset();
    return w;
  }
  if (changes && changed_) {
    changed_ = false;
    return {Wake::Kind::Changed, {}};
  }
  return {Wake::Kind::Timeout, {}};
}

}  // namespace vesk
