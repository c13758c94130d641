#include "main/backup/backup_jobs.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "backup/backup_check.h"
#include "backup/backup_texts.h"
#include "main/app/quit.h"
#include "main/backup/backup_feature.h"
#include "main/ipc/toast.h"
#include "main/state/snapshots.h"
#include "util/files.h"
#include "vault/binding.h"
#include "vault/vault_texts.h"

namespace vesk {

namespace fs = std::filesystem;

std::uint64_t backup_now(const AppState& s) {
  if (s.backup.clock) return s.backup.clock();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

namespace {

using Job = BackupWork::Job;

// Runs job on a worker; what it fills in comes back as BackupWorkDone.
void run_work(AppState& s, Job job, std::function<void(BackupWork&)> fill) {
  ProxyPtr proxy = s.proxy;
  s.workers.run([proxy, job, fill = std::move(fill)] {
    auto work = std::make_shared<BackupWork>();
    work->job = job;
    fill(*work);
    proxy->post(BackupWorkDone{std::move(work)});
  });
}

// Archived vaults bound to an account that are not looked at yet: whether
// this account's key opens them is asked of the key store on a worker, so
// that the list can flag another account's vault.
void look_at_seals(AppState& s) {
  if (s.backup.seals_looked_at || !s.backup.list_cache) return;
  std::vector<std::pair<std::string, std::string>> seals;
  for (const BackupInfo& b : *s.backup.list_cache)
    if (b.vault_seal && !s.backup.foreign_vaults.contains(b.name)) seals.emplace_back(b.name, *b.vault_seal);
  if (seals.empty()) return;
  s.backup.seals_looked_at = true;
  SecretStore* store = s.platform->secret_store();
  run_work(s, Job::Seals, [seals = std::move(seals), store](BackupWork& w) {
    // A store out of reach says nothing against an archive: not flagged.
    for (const auto& [name, seal] : seals) w.foreign.emplace_back(name, seal_owner(store, seal) == SealOwner::OtherAccount);
  });
}

void check_done(AppState& s, BackupWork& w) {
  s.backup.busy = false;
  if (s.lifecycle.quit_deadline) return;  // the browser is closing: nothing starts
  if (!w.result) {
    toast(s, w.result.error());
    push_panel_state(s);
    return;
  }
  s.backup.pending_restore = std::move(*w.restore);
  start_backup(s, "avant", true);
}

void stage_done(AppState& s, BackupWork& w) {
  s.backup.busy = false;
  if (!w.result) {
    toast(s, std::string(backup_text::kFailed) + w.result.error());
    push_panel_state(s);
    return;
  }
  toast(s, "Restauration : vesk redémarre…");
  request_quit(s, true);
}

void copy_done(AppState& s, BackupWork& w) {
  --s.backup.copies;
  if (w.job == Job::Import) {
    toast(s, w.result ? std::string("Sauvegarde importée") : w.result.error());
    if (w.added) list_add(s, std::move(*w.added));
  } else {
    toast(s, w.result ? std::string("Sauvegarde exportée") : std::string(backup_text::kFailed) + w.result.error());
  }
  push_panel_state(s);
}

}  // namespace

const std::vector<BackupInfo>& backups(AppState& s) {
  if (!s.backup.list_cache) {
    s.backup.list_cache = list_backups(s.data_dir.root);
    look_at_seals(s);
  }
  return *s.backup.list_cache;
}

void list_add(AppState& s, BackupInfo b) {
  // Not read yet: the folder, read when needed, holds it already.
  if (!s.backup.list_cache) return;
  list_remove(s, b.name);
  insert_backup(*s.backup.list_cache, std::move(b));
  look_at_seals(s);
}

void list_remove(AppState& s, const std::string& name) {
  s.backup.foreign_vaults.erase(name);
  if (s.backup.list_cache)
    std::erase_if(*s.backup.list_cache, [&](const BackupInfo& b) { return b.name == name; });
}

void start_restore_check(AppState& s, const fs::path& archive, bool vault) {
  s.backup.busy = true;
  push_panel_state(s);
  SecretStore* store = s.platform->secret_store();
  run_work(s, Job::Check, [archive, vault, store](BackupWork& w) {
    // Refused before anything changes: an archive that would not restore
    // whole never restarts the browser, nor a vault this account could
    // not open.
    auto checked = check_backup(archive, vault);
    if (!checked) {
      w.result = fail(checked.error());
    } else if (checked->vault_seal && seal_owner(store, *checked->vault_seal) == SealOwner::OtherAccount) {
      w.result = fail(std::string(vault_text::kOtherMachine));
    } else {
      w.restore = PendingRestore{archive, vault};
    }
  });
}

void start_staging(AppState& s, PendingRestore restore) {
  s.backup.busy = true;
  push_panel_state(s);
  run_work(s, Job::Stage, [root = s.data_dir.root, restore = std::move(restore)](BackupWork& w) {
    w.result = stage_restore(root, restore.archive, restore.vault);
  });
}

void start_import(AppState& s, const fs::path& source) {
  ++s.backup.copies;
  run_work(s, Job::Import, [root = s.data_dir.root, source, now = backup_now(s)](BackupWork& w) {
    auto r = import_backup(root, source, now);
    if (r) w.added = std::move(*r);
    else w.result = fail(r.error());
  });
}

void start_export(AppState& s, const fs::path& archive, const fs::path& target) {
  ++s.backup.copies;
  run_work(s, Job::Export, [archive, target](BackupWork& w) { w.result = copy_file_atomic(archive, target); });
}

void backup_work_done(AppState& s, BackupWork& w) {
  switch (w.job) {
    case Job::Check:
      return check_done(s, w);
    case Job::Stage:
      return stage_done(s, w);
    case Job::Import:
    case Job::Export:
      return copy_done(s, w);
    case Job::Seals:
      s.backup.seals_looked_at = false;
      for (auto& [name, foreign] : w.foreign) s.backup.foreign_vaults[name] = foreign;
      look_at_seals(s);  // archives added while these were looked at
      push_panel_state(s);
      return;
  }
}

}  // namespace vesk
