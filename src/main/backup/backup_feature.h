#pragma once
// Backups: the backup.* commands, the Sauvegarde page's state, the archive
// written on a worker, the automatic daily backup, restore and import.
#include "main/app/feature.h"

namespace vesk {

const Feature& backup_feature();

// Start-up, before anything of the data folder is read: a staged restore
// is applied (see apply_pending_restore); its outcome goes to the state.
void apply_restore_at_start(AppState& s);

// kind: "manuelle", "auto" or "avant". Does nothing while one is written.
void start_backup(AppState& s, const std::string& kind, bool with_vault);

}  // namespace vesk
