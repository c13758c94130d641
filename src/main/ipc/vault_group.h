#pragma once
// The vault.* commands, and the vault's share of the timer pass.
#include <string_view>

#include "main/app/app_state.h"
#include "main/ipc/args.h"

namespace vesk {

using CommandHandler = void (*)(AppState&, const IpcMessage&);

// The handler of a vault.* or login.* command; null for names this build
// does not handle.
CommandHandler find_vault_command(std::string_view name);

// The result of a key derivation, back on the UI thread.
void finish_vault_work(AppState& s, VaultWorkDone& done);

// Automatic lock and clipboard clearing; returns the next time it has work.
std::optional<TimePoint> vault_timer_pass(AppState& s, TimePoint now);

}  // namespace vesk
