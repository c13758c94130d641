#pragma once
// The backups' work on workers besides writing an archive (a restore's
// check and staging, import, export, the look at archived vaults), and the
// backup list they keep current.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "main/app/app_state.h"

namespace vesk {

// Wall-clock seconds since 1970 (the test's own clock when it set one).
std::uint64_t backup_now(const AppState& s);

// The list, read from the folder when first needed, then kept current by
// what adds and removes archives.
const std::vector<BackupInfo>& backups(AppState& s);
void list_add(AppState& s, BackupInfo b);
void list_remove(AppState& s, const std::string& name);

// backup.restore: the archive is checked whole on a worker; when it would
// restore, the safety backup starts (then staging, then the restart).
void start_restore_check(AppState& s, const std::filesystem::path& archive, bool vault);
// After the safety backup: the archive is staged for the next start.
void start_staging(AppState& s, PendingRestore restore);
void start_import(AppState& s, const std::filesystem::path& source);
void start_export(AppState& s, const std::filesystem::path& archive, const std::filesystem::path& target);

void backup_work_done(AppState& s, BackupWork& work);

}  // namespace vesk
