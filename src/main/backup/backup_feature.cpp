/*
 * Turns the backup commands, timer passes and worker events into calls that all run on the UI
 * thread, while workers do the slow file work and post their results through the proxy. One busy
 * flag in s.backup keeps backups, restore checks and staging from overlapping. A restore passes
 * through several events: the check ends in backup_jobs, a safety backup of kind "avant" is
 * written, backup_done hands the pending restore to staging, and the browser restarts. On the next
 * start apply_restore_at_start must run before start, which reads the outcome it left.
 */
#include "main/backup/backup_feature.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "backup/backup_names.h"
#include "backup/backup_restore.h"
#include "backup/backup_texts.h"
#include "backup/backup_write.h"
#include "extensions/installed.h"
#include "favs/favs_file.h"
#include "games/games_file.h"
#include "main/backup/backup_jobs.h"
#include "main/extensions/extensions_feature.h"
#include "main/ipc/toast.h"
#include "main/state/snapshots.h"
#include "settings/i18n/language.h"
#include "settings/settings_file.h"
#include "vault/vault_texts.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

// The import purpose is used bare; the export one is followed by ":" and the archive's name, which
// file_chosen cuts off again.
constexpr const char* kExportPurpose = "backup.export";
constexpr const char* kImportPurpose = "backup.import";
constexpr Millis kAutoBackupDelay{5000};
constexpr Millis kReinstallRetry{1000};

fs::path backup_dir(const AppState& s) { return s.data_dir.root / kBackupFolder; }

// The installed extensions that came from the store, in the installed order.
std::vector<std::string> store_extension_ids(const AppState& s) {
  std::vector<std::string> ids;
  for (const ExtensionInfo& e : list_installed(s.data_dir.extensions_dir, "fr"))
    if (!is_local_extension(e.dir)) ids.push_back(e.id);
  return ids;
}

// The background and logo of the current look, of the base look if there is one, and of each saved
// theme. Empty names are dropped but duplicates stay: a background "a.png" with no logo, and a
// theme using "a.png" too, give "a.png" twice.
std::vector<std::string> look_file_names(const Settings& st) {
  std::vector<std::string> names{st.bg_image, st.logo_image};
  auto add = [&](const std::optional<Look>& l) {
    if (l) {
      names.push_back(l->bg_image);
      names.push_back(l->logo_image);
    }
  };
  add(st.base_look);
  for (const MyTheme& t : st.my_themes) add(t.look);
  std::erase(names, std::string());
  return names;
}

// A message without the flag includes the vault, whereas cmd_restore leaves the vault out unless
// it is asked for.
void cmd_create(AppState& s, const IpcMessage& m) {
  start_backup(s, "manuelle", flag_arg(m.body, "vault").value_or(true));
}

void cmd_auto(AppState& s, const IpcMessage& m) {
  // The timer reads this setting once per start, so switching it on after that pass starts no
  // backup until the next start.
  s.settings.backup_auto = flag_arg(m.body, "on").value_or(true);
  (void)save_settings(s);  // the next change writes it again
  push_panel_state(s);
}

void cmd_delete(AppState& s, const IpcMessage& m) {
  if (auto path = resolve_backup(s.data_dir.root, text_arg(m.body, "name"))) {
    std::error_code ec;
    // The error goes to ec instead of being thrown; an archive that could not be removed stays in
    // the list.
    if (fs::remove(*path, ec)) list_remove(s, path->filename().string());
  }
  push_panel_state(s);
}

void post_chosen(AppState& s, std::string purpose, const FileDialog& dialog) {
  ProxyPtr proxy = s.proxy;
  // The callback holds copies of the proxy and the purpose, not s, and only posts an event; the
  // choice is handled in on_event. A cancelled dialog arrives as a FileChosen without a path.
  s.platform->system().choose_file(dialog, [proxy, purpose](std::optional<fs::path> f) {
    proxy->post(FileChosen{purpose, f ? std::optional<std::string>(f->string()) : std::nullopt});
  });
}

void cmd_export(AppState& s, const IpcMessage& m) {
  auto path = resolve_backup(s.data_dir.root, text_arg(m.body, "name"));
  if (!path) return;
  FileDialog dialog;
  dialog.title = translate("Exporter la sauvegarde");
  dialog.kind = DialogKind::Save;
  dialog.file_name = path->filename().string();
  dialog.filters = {{"vesk", {"veskbak"}, {}}};
  // The name rides with the dialog: the archive is resolved again when the
  // person has chosen, in case it went meanwhile.
  post_chosen(s, std::string(kExportPurpose) + ":" + dialog.file_name, dialog);
}

void cmd_folder(AppState& s, const IpcMessage&) {
  std::error_code ec;
  fs::create_directories(backup_dir(s), ec);
  const auto& list = backups(s);
  // The file manager opens on the folder with the newest archive selected,
  // as for a download; an empty folder is simply opened.
  if (!list.empty()) s.platform->system().show_in_folder(backup_dir(s) / list.front().name);
  else s.platform->system().open_with_default(backup_dir(s));
}

void cmd_restore(AppState& s, const IpcMessage& m) {
  auto path = resolve_backup(s.data_dir.root, text_arg(m.body, "name"));
  // The busy test belongs here: start_restore_check sets the flag without looking at it.
  if (!path || s.backup.busy) return;
  start_restore_check(s, *path, flag_arg(m.body, "vault").value_or(false));
}

void cmd_import(AppState& s, const IpcMessage&) {
  FileDialog dialog;
  dialog.title = translate("Importer une sauvegarde");
  dialog.kind = DialogKind::Open;
  dialog.filters = {{"vesk", {"veskbak"}, {}}};
  post_chosen(s, kImportPurpose, dialog);
}

constexpr Command kCommands[] = {
    {"backup.create", cmd_create}, {"backup.auto", cmd_auto},     {"backup.delete", cmd_delete},
    {"backup.export", cmd_export}, {"backup.folder", cmd_folder}, {"backup.restore", cmd_restore},
    {"backup.import", cmd_import},
};

void backup_done(AppState& s, const BackupDone& e) {
  // Cleared before anything else, since start_staging below sets it again for the next step of a
  // restore.
  s.backup.busy = false;
  if (e.written) {
    list_add(s, e.written->info);
    for (const std::string& name : e.written->pruned) list_remove(s, name);
  }
  // Set by check_done just before it starts the safety backup. As busy blocks every other backup
  // until then, the one that ended here is that safety backup.
  if (s.backup.pending_restore) {
    PendingRestore p = std::move(*s.backup.pending_restore);
    // A moved-from optional still counts as filled: without the reset, the end of a later backup
    // would stage again.
    s.backup.pending_restore.reset();
    // Without its safety backup a restore does not go on: the person could
    // not come back to what they have now.
    if (e.error) {
      toast(s, std::string(backup_text::kFailed) + e.text);
      push_panel_state(s);
      return;
    }
    return start_staging(s, std::move(p));
  }
  // An automatic backup ends without a toast, even when it failed.
  if (e.kind == "manuelle")
    toast(s, e.error ? std::string(backup_text::kFailed) + e.text : std::string("Sauvegarde créée"));
  push_panel_state(s);
}

void file_chosen(AppState& s, const FileChosen& e) {
  if (!e.path) return;
  if (e.purpose == kImportPurpose) return start_import(s, *e.path);
  // For "backup.export:x.veskbak" the prefix has 13 characters, so the name starts at 14. substr
  // throws when the start lies past the end; on_event lets through only purposes that have the
  // colon.
  const auto name = std::string_view(e.purpose).substr(std::string_view(kExportPurpose).size() + 1);
  if (auto from = resolve_backup(s.data_dir.root, name)) start_export(s, *from, *e.path);
}

void on_event(AppState& s, UserEvent& event) {
  if (auto* e = std::get_if<BackupDone>(&event)) return backup_done(s, *e);
  if (auto* e = std::get_if<BackupWorkDone>(&event)) return backup_work_done(s, *e->work);
  if (auto* e = std::get_if<FileChosen>(&event)) {
    if (e->purpose == kImportPurpose || e->purpose.starts_with(std::string(kExportPurpose) + ":"))
      file_chosen(s, *e);
  }
}

void start(AppState& s) {
  remove_backup_leftovers(s.data_dir.root);
  if (s.backup.restored) {
    const auto& r = s.backup.restored->result;
    if (r) {
      // Extensions of the archive that are not here are put back by the
      // extension installer once the browser runs (the timer pass).
      std::vector<std::string> have;
      for (const ExtensionInfo& e : list_installed(s.data_dir.extensions_dir, "fr")) have.push_back(e.id);
      // With a and b in the archive and a installed, only b is queued.
      for (const std::string& id : *r)
        if (std::find(have.begin(), have.end(), id) == have.end()) s.backup.to_reinstall.push_back(id);
      s.lifecycle.startup_notices.push_back("Sauvegarde restaurée");
    } else {
      s.lifecycle.startup_notices.push_back(r.error());
    }
    // auto_at stays empty, so the timer never reaches the automatic backup during this run.
    return;  // no automatic backup right after a restore
  }
  // A little after the start, so the first pages have the disk to
  // themselves.
  s.backup.auto_at = s.platform->loop().now() + kAutoBackupDelay;
}

std::optional<TimePoint> timer(AppState& s, TimePoint now) {
  if (!s.backup.to_reinstall.empty()) {
    // One install batch at a time: while another runs, this one waits.
    if (s.extensions.busy) return now + kReinstallRetry;
    // exchange empties the queue as it hands it over, so the next pass does not ask for the same
    // extensions again.
    install_extensions(s, std::exchange(s.backup.to_reinstall, {}));
  }
  if (!s.backup.auto_at) return std::nullopt;
  if (now < *s.backup.auto_at) return s.backup.auto_at;
  // Reset before the decision: the automatic backup is considered once per start, whether or not
  // one is due.
  s.backup.auto_at.reset();
  if (s.settings.backup_auto && auto_backup_due(backups(s), backup_now(s))) start_backup(s, "auto", true);
  return std::nullopt;
}

bool busy(const AppState& s) { return s.backup.busy || s.backup.copies > 0; }

void panel(AppState& s, OrderedJson& j) {
  OrderedJson list = OrderedJson::array();
  for (const BackupInfo& b : backups(s)) {
    // find adds no entry, and an archive whose vault has not been looked at yet shows as not
    // foreign. When that look ends, backup_work_done pushes the panel again.
    auto foreign = s.backup.foreign_vaults.find(b.name);
    list.push_back({{"name", b.name}, {"kind", b.kind}, {"created", b.created}, {"size", b.size},
                    {"vault", b.vault}, {"exts", b.exts}, {"version", b.version},
                    {"foreign", foreign != s.backup.foreign_vaults.end() && foreign->second}});
  }
  j["backup"] = {{"busy", s.backup.busy}, {"auto", s.settings.backup_auto}, {"list", std::move(list)},
                 {"dir", backup_dir(s).string()}, {"foreign_text", std::string(vault_text::kOtherMachine)}};
}

}  // namespace

void apply_restore_at_start(AppState& s) { s.backup.restored = apply_pending_restore(s.data_dir.root); }

void start_backup(AppState& s, const std::string& kind, bool with_vault) {
  if (s.backup.busy) return;
  // The three files as they are in memory: the worker gets these very
  // bytes, never a file the UI thread may be rewriting while it reads.
  BackupJob job;
  job.root = s.data_dir.root;
  job.kind = kind;
  job.settings = settings_text(s.settings);
  job.favs = favs_text(s.favourites.favs);
  job.games = games_text(s.games.games);
  job.look_files = look_file_names(s.settings);
  job.exts = store_extension_ids(s);
  if (with_vault) job.vault_file = s.data_dir.vault_file;
  // Set on the UI thread before the worker runs, so a second call returns at the top; backup_done
  // clears it on success and on failure.
  s.backup.busy = true;
  push_panel_state(s);
  ProxyPtr proxy = s.proxy;
  // Read here because the clock is part of s, which the worker never touches: it works on its own
  // job and this number.
  const std::uint64_t now = backup_now(s);
  s.workers.run([proxy, job = std::move(job), now] {
    auto r = write_backup(job, now);
    // Braces evaluate from left to right, so the name is copied before *r is moved into the shared
    // result.
    if (r) proxy->post(BackupDone{job.kind, false, r->info.name, std::make_shared<WrittenBackup>(std::move(*r))});
    else proxy->post(BackupDone{job.kind, true, r.error(), nullptr});
  });
}

const Feature& backup_feature() {
  static constexpr Feature f{.commands = kCommands, .start = start, .on_event = on_event, .timer = timer,
                             .busy = busy,
                             .panel = panel};
  return f;
}

}  // namespace vesk
