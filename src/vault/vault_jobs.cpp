#include "vault/vault_jobs.h"

#include <system_error>

#include "vault/binding.h"
#include "vault/vault_brake.h"
#include "vault/vault_texts.h"

namespace vesk {

namespace {

std::string text(std::string_view t) { return std::string(t); }

VaultJob make_job(VaultState& s, VaultJobKind kind, std::string_view pass) {
  VaultJob job;
  job.kind = kind;
  job.generation = s.generation;
  job.revision = s.revision;
  job.path = s.path;
  job.pass.append(pass);
  job.costs = s.new_key_costs;
  s.busy = true;
  return job;
}

// Fresh salt and today's costs for a key made by this program.
Result<NewKey> make_key(const VaultJob& job, const Secret& pass, std::optional<Secret> machine_secret) {
  NewKey k;
  k.salt = fresh_salt();
  k.costs = job.costs;
  auto key = derive_key(pass.view(), k.salt, k.costs, machine_secret ? &*machine_secret : nullptr);
  if (!key) return fail(key.error());
  k.key = std::move(*key);
  k.machine_secret = std::move(machine_secret);
  return k;
}

bool needs_upgrade(const VaultHeader& h, const Argon2Costs& today) {
  return h.version == 1 || h.costs.m_cost < today.m_cost || h.costs.t_cost < today.t_cost;
}

void take_load_error(VaultJobResult& r, std::string error) {
  r.wrong_password = error == vault_text::kWrongPassword;
  r.error = std::move(error);
}

// Writes the vault with a new key; only a file that holds the new key lets
// the state take it over, so memory never keeps a salt and key the file lacks.
bool save_with(VaultState& s, const NewKey& k, bool bound, SecretStore* store) {
  const Secret* secret = bound ? (k.machine_secret ? &*k.machine_secret
                                                   : (s.machine_secret ? &*s.machine_secret : nullptr))
                               : nullptr;
  // A new binding brings its own sealed secret; a new password or an upgrade
  // keeps the machine secret, and with it the sealed one the state holds.
  std::string_view sealed = !bound                       ? std::string_view()
                            : !k.sealed_secret.empty()   ? std::string_view(k.sealed_secret)
                                                         : std::string_view(s.sealed_secret);
  KeyMaterial m{k.key, k.salt, k.costs, bound, secret, sealed};
  ++s.revision;
  auto written = write_vault_file(s.path, s.entries, m, store);
  if (!written) {
    s.vault_error = written.error();
    return false;
  }
  return true;
}

void take_key(VaultState& s, NewKey& k) {
  s.key = std::move(k.key);
  s.salt = k.salt;
  s.m_cost = k.costs.m_cost;
  s.t_cost = k.costs.t_cost;
  s.p_cost = k.costs.p_cost;
}

void replace_machine_secret(VaultState& s, std::optional<Secret> secret) {
  if (s.machine_secret) s.machine_secret->wipe();
  s.machine_secret = std::move(secret);
}

}  // namespace

bool long_enough(std::string_view pass) {
  std::size_t points = 0;
  for (char c : pass)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++points;
  return points >= 8;
}

std::optional<VaultJob> begin_create(VaultState& s, std::string_view pass) {
  if (s.busy) return std::nullopt;
  std::error_code ec;
  if (std::filesystem::exists(s.path, ec)) {
    s.vault_error = text(vault_text::kExists);
    return std::nullopt;
  }
  if (!long_enough(pass)) {
    s.vault_error = text(vault_text::kTooShort);
    return std::nullopt;
  }
  return make_job(s, VaultJobKind::Create, pass);
}

std::optional<VaultJob> begin_unlock(VaultState& s, std::string_view pass, TimePoint now) {
  if (s.busy) return std::nullopt;
  if (auto wait = brake_message(s, now)) {
    s.vault_error = std::move(*wait);
    return std::nullopt;
  }
  return make_job(s, VaultJobKind::Unlock, pass);
}

std::optional<VaultJob> begin_change(VaultState& s, std::string_view old_pass,
                                     std::string_view new_pass, TimePoint now) {
  if (s.busy) return std::nullopt;
  if (!s.unlocked) {
    s.vault_error = text(vault_text::kLocked);
    return std::nullopt;
  }
  if (auto wait = brake_message(s, now)) {
    s.vault_error = std::move(*wait);
    return std::nullopt;
  }
  if (!long_enough(new_pass)) {
    s.vault_error = text(vault_text::kTooShort);
    return std::nullopt;
  }
  VaultJob job = make_job(s, VaultJobKind::Change, old_pass);
  job.new_pass.append(new_pass);
  if (s.bound && s.machine_secret) job.machine_secret = *s.machine_secret;
  return job;
}

std::optional<VaultJob> begin_bind(VaultState& s, std::string_view pass, bool on, TimePoint now) {
  if (s.busy) return std::nullopt;
  if (!s.unlocked) {
    s.vault_error = text(vault_text::kLocked);
    return std::nullopt;
  }
  if (auto wait = brake_message(s, now)) {
    s.vault_error = std::move(*wait);
    return std::nullopt;
  }
  VaultJob job = make_job(s, VaultJobKind::Bind, pass);
  job.on = on;
  return job;
}

VaultJobResult run_vault_job(VaultJob job, SecretStore* store) {
  VaultJobResult r;
  r.kind = job.kind;
  r.generation = job.generation;
  r.revision = job.revision;
  r.on = job.on;

  if (job.kind == VaultJobKind::Create) {
    auto k = make_key(job, job.pass, std::nullopt);
    if (!k) r.error = k.error();
    else r.new_key = std::move(*k);
    return r;
  }

  auto loaded = load_vault(job.path, job.pass.view(), store);
  if (!loaded) {
    take_load_error(r, loaded.error());
    if (job.kind == VaultJobKind::Change && r.wrong_password) r.error = text(vault_text::kOldWrong);
    return r;
  }

  switch (job.kind) {
    case VaultJobKind::Unlock: {
      r.password_ok = true;
      if (needs_upgrade(loaded->header, job.costs)) {
        // Same password and same machine secret, new salt and today's costs.
        auto k = make_key(job, job.pass, loaded->machine_secret);
        if (!k) {
          r.error = k.error();
          return r;  // the opened vault is wiped with `loaded`
        }
        r.new_key = std::move(*k);
      }
      r.opened = std::move(*loaded);
      return r;
    }
    case VaultJobKind::Change: {
      loaded = fail(std::string());  // the check copy goes (and is wiped) now
      auto k = make_key(job, job.new_pass, std::move(job.machine_secret));
      if (!k) r.error = k.error();
      else r.new_key = std::move(*k);
      return r;
    }
    case VaultJobKind::Bind: {
      loaded = fail(std::string());
      std::optional<Secret> secret;
      std::optional<std::string> sealed;
      if (job.on) {
        secret = make_machine_secret();
        // Sealed here, on the worker: binding is refused when the key store
        // cannot hold the wrap key (no Secret Service, locked or refused),
        // and the window's thread never waits on it.
        sealed = protect_secret(store, *secret);
        if (!sealed) {
          r.error = text(vault_text::kProtectRefused);
          return r;
        }
      }
      auto k = make_key(job, job.pass, std::move(secret));
      if (!k) r.error = k.error();
      else r.new_key = std::move(*k);
      if (r.new_key && sealed) r.new_key->sealed_secret = std::move(*sealed);
      return r;
    }
    case VaultJobKind::Create:
      break;
  }
  return r;
}

VaultOutcome finish_vault_job(VaultState& s, VaultJobResult r, SecretStore* store, TimePoint now) {
  VaultOutcome out;
  if (r.generation != s.generation) {
    // Locked while the work ran: nothing of it applies, but a wrong password
    // was still tried and still counts.
    if (r.wrong_password) count_wrong_password(s, now);
    return out;
  }
  s.busy = false;

  if (r.error) {
    if (r.wrong_password) count_wrong_password(s, now);
    if (r.password_ok) {  // unlock: right password, upgrade derivation failed
      s.failed_attempts = 0;
      s.retry_after.reset();
    }
    s.vault_error = std::move(r.error);
    return out;
  }

  switch (r.kind) {
    case VaultJobKind::Create: {
      lock_vault(s);  // drops anything held before
      s.busy = false;
      take_key(s, *r.new_key);
      s.bound = false;
      s.unlocked = true;
      s.last_activity = now;
      auto saved = save_vault(s, store);
      if (!saved) {
        s.vault_error = saved.error();
        return out;
      }
      s.vault_error.reset();
      out.opened = true;
      return out;
    }
    case VaultJobKind::Unlock: {
      LoadedVault& v = *r.opened;
      s.failed_attempts = 0;
      s.retry_after.reset();
      if (s.unlocked && s.revision != r.revision) {
        // Already open, and saved since the file was read: memory is newer
        // than what was opened, so it stays as it is.
        s.last_activity = now;
        s.vault_error.reset();
        out.opened = true;
        return out;
      }
      for (auto& e : s.entries) {
        e.user.wipe();
        e.pass.wipe();
      }
      s.entries = std::move(v.entries);
      s.key = std::move(v.key);
      s.salt = v.header.salt;
      s.m_cost = v.header.costs.m_cost;
      s.t_cost = v.header.costs.t_cost;
      s.p_cost = v.header.costs.p_cost;
      s.bound = v.header.bound;
      replace_machine_secret(s, std::move(v.machine_secret));
      s.sealed_secret = s.bound ? v.header.protected_secret : std::string();
      s.unlocked = true;
      if (r.new_key) {
        // The upgrade is kept only once the file holds it; otherwise the
        // file keeps its old form and memory its old key.
        auto before = s.vault_error;
        if (save_with(s, *r.new_key, s.bound, store)) take_key(s, *r.new_key);
        s.vault_error = std::move(before);
      }
      s.last_activity = now;
      rebuild_index(s.index, s.path, s.entries, s.salt);
      s.vault_error.reset();
      out.opened = true;
      return out;
    }
    case VaultJobKind::Change: {
      if (!s.unlocked) return out;
      s.last_activity = now;
      if (!save_with(s, *r.new_key, s.bound, store)) return out;
      take_key(s, *r.new_key);
      rebuild_index(s.index, s.path, s.entries, s.salt);
      s.vault_error.reset();
      out.toast = text(vault_text::kChanged);
      return out;
    }
    case VaultJobKind::Bind: {
      if (!s.unlocked) return out;
      s.last_activity = now;
      if (!save_with(s, *r.new_key, r.on, store)) return out;
      take_key(s, *r.new_key);
      replace_machine_secret(s, std::move(r.new_key->machine_secret));
      s.sealed_secret = r.on ? std::move(r.new_key->sealed_secret) : std::string();
      s.bound = r.on;
      rebuild_index(s.index, s.path, s.entries, s.salt);
      s.vault_error.reset();
      out.toast = text(r.on ? vault_text::kBound : vault_text::kDetached);
      return out;
    }
  }
  return out;
}

VaultOutcome run_inline(VaultState& s, std::optional<VaultJob> job, SecretStore* store, TimePoint now) {
  if (!job) return {};
  return finish_vault_job(s, run_vault_job(std::move(*job), store), store, now);
}

}  // namespace vesk
