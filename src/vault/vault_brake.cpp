/*
 * Slows down password guessing and locks an idle or hidden vault. count_wrong_password sets
 * retry_after, and wait_seconds and brake_message only report it, so callers must do the refusing
 * themselves.
 */
#include "vault/vault_brake.h"

#include <algorithm>

#include "vault/vault_texts.h"

namespace vesk {

std::uint32_t wait_seconds(const VaultState& s, TimePoint now) {
  if (!s.retry_after || *s.retry_after <= now) return 0;
  // Rounds down, so with 0.9 s left the result is 0 and brake_message stays silent.
  auto left = std::chrono::duration_cast<std::chrono::seconds>(*s.retry_after - now).count();
  return static_cast<std::uint32_t>(left);
}

std::optional<std::string> brake_message(const VaultState& s, TimePoint now) {
  std::uint32_t n = wait_seconds(s, now);
  if (n == 0) return std::nullopt;
  std::string msg(vault_text::kTooManyBefore);
  msg += std::to_string(n);
  msg += vault_text::kTooManyAfter;
  return msg;
}

void count_wrong_password(VaultState& s, TimePoint now) {
  if (s.failed_attempts < UINT32_MAX) ++s.failed_attempts;
  if (s.failed_attempts < 3) return;
  // The third failure gives 5 s and the eighth 160 s; from the ninth, 5 << 6 = 320 is cut to 300.
  // Limiting k also keeps the shift in range.
  std::uint32_t k = std::min<std::uint32_t>(s.failed_attempts - 3, 6);
  std::uint32_t delay = std::min<std::uint32_t>(5u << k, 300);
  s.retry_after = now + std::chrono::seconds(delay);
}

std::chrono::seconds auto_lock_limit(std::uint32_t lock_min) {
  if (lock_min == 0) return std::chrono::seconds(60);
  return std::chrono::seconds(std::min<std::uint32_t>(lock_min, 120) * 60);
}

std::optional<TimePoint> auto_lock_deadline(const VaultState& s, std::uint32_t lock_min) {
  if (!s.unlocked) return std::nullopt;
  return s.last_activity + auto_lock_limit(lock_min);
}

bool vault_tick(VaultState& s, std::uint32_t lock_min, bool lock_hidden, bool minimised,
                TimePoint now) {
  if (!s.unlocked) return false;
  // Strictly greater: at exactly the limit the vault stays open.
  bool idle = now - s.last_activity > auto_lock_limit(lock_min);
  if (!idle && !(lock_hidden && minimised)) return false;
  lock_vault(s);
  return true;
}

}  // namespace vesk
