#pragma once
// A vault in a temporary data folder, driven command by command on a clock
// the test moves by hand.
#include <gtest/gtest.h>

#include "vault/vault_brake.h"
#include "vault/vault_commands.h"
#include "vault/vault_jobs.h"
#include "vault/vault_snapshot.h"
#include "vault/vault_state.h"
#include "vault_test_support.h"

namespace vesk::test {

class VaultSession : public ::testing::Test {
 protected:
  VaultSession() {
    fs::create_directories(data_);
    reload();
  }

  // The state as prepared at start-up from the files.
  void reload() {
    s = prepare_vault_state(vault_path(), now);
    s.new_key_costs = kQuickCosts;
  }
  fs::path vault_path() const { return data_ / "coffre.vesk"; }
  std::string file() const { return read_file(vault_path()).value_or(""); }

  VaultOutcome create(std::string_view p) { return run_inline(s, begin_create(s, p), &store, now); }
  VaultOutcome unlock(std::string_view p) { return run_inline(s, begin_unlock(s, p, now), &store, now); }
  VaultOutcome change(std::string_view o, std::string_view p) {
    return run_inline(s, begin_change(s, o, p, now), &store, now);
  }
  VaultOutcome bind(std::string_view p, bool on) {
    return run_inline(s, begin_bind(s, p, on, now), &store, now);
  }
  VaultOutcome add(std::string_view site, std::string_view user, std::string_view pass) {
    return vault_add(s, site, user, pass, &store, now, ++clock_us);
  }
  void advance(std::chrono::milliseconds d) { now += d; }

  // The data folder disappears (a removed drive, a full disk): every write fails.
  void lose_folder() { fs::rename(data_, away_); }
  void restore_folder() { fs::rename(away_, data_); }

  std::string error() const { return s.vault_error.value_or(""); }

  TempDir dir;
  FakeSecretStore store;
  TimePoint now = TimePoint{} + std::chrono::hours(1000);
  std::uint64_t clock_us = 1'700'000'000'000'000;
  VaultState s;

 private:
  fs::path data_ = dir.path() / "data";
  fs::path away_ = dir.path() / "away";
};

}  // namespace vesk::test
