#pragma once
// The guessing brake on the master password and the automatic lock, both on
// a clock the caller passes in.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/types.h"
#include "vault/vault_state.h"

namespace vesk {

// "Trop d'essais. Réessaie dans N s." while the lock-out has a whole second
// or more left; nothing otherwise.
std::optional<std::string> brake_message(const VaultState& state, TimePoint now);
// A wrong master password: from the third in a row, 5 s doubling up to 300 s.
void count_wrong_password(VaultState& state, TimePoint now);
// Whole seconds left in the lock-out, 0 when none.
std::uint32_t wait_seconds(const VaultState& state, TimePoint now);

// Inactivity allowed before the automatic lock: 1 to 120 minutes.
std::chrono::seconds auto_lock_limit(std::uint32_t lock_min);
// When the inactivity lock will come due (after this instant), or nothing
// while locked; lets the timer pass know it has work.
std::optional<TimePoint> auto_lock_deadline(const VaultState& state, std::uint32_t lock_min);
// The timer pass: locks after the inactivity limit, or at once when the
// window is minimised and lock_hidden is set. True when it locked (push the
// state again).
bool vault_tick(VaultState& state, std::uint32_t lock_min, bool lock_hidden, bool minimised,
                TimePoint now);

}  // namespace vesk
