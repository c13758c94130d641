/*
 * Carries out the vault commands, the automatic lock and the vault's part of the bar and panel.
 * Creating, unlocking, changing the password and binding go in three steps: a begin_ function
 * prepares a job from the session, a worker runs it, and a VaultWorkDone event brings the result
 * to finish_vault_work on the UI thread. The other vault operations act on s.vault.session
 * directly. Handlers push fresh snapshots after a change, and vault_timer_pass looks after the
 * lock and the clipboard deadline.
 */
#include "main/vault/vault_feature.h"

#include <thread>

#include "main/ipc/toast.h"
#include "main/pages/scripts.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"
#include "main/vault/login_feature.h"
#include "main/vault/vault_import.h"
#include "settings/settings_file.h"
#include "util/address.h"
#include "util/site.h"
#include "vault/secret.h"
#include "vault/vault_brake.h"
#include "vault/vault_commands.h"
#include "vault/vault_jobs.h"
#include "vault/vault_snapshot.h"

namespace vesk {

namespace {

// Passwords arrive in message text: the copies read from it are wiped as
// soon as the command is done with them.
struct WipedText {
  std::string text;
  ~WipedText() { wipe_string(text); }
};

TimePoint now_of(AppState& s) { return s.platform->loop().now(); }

void after_vault_change(AppState& s) {
  push_panel_state(s);
  push_bar_state(s);
}

// Runs the key derivation on a worker; the result comes back as an event.
void start_job(AppState& s, std::optional<VaultJob> job) {
  // No job means there is nothing to derive. The interface is still refreshed, since the begin_
  // call may have changed the session.
  if (!job) {
    after_vault_change(s);
    return;
  }
  after_vault_change(s);  // shows the vault as busy
  // The store pointer and the proxy are copied here so that the worker never reads AppState, which
  // belongs to the UI thread.
  SecretStore* store = s.platform->secret_store();
  ProxyPtr proxy = s.proxy;
  // The job holds the key store: the program waits for it before the store
  // goes away at exit.
  s.workers.run([job = std::make_shared<VaultJob>(std::move(*job)), store, proxy] {
    // The job is moved out of its shared pointer, so this function can run only once. The shared
    // pointers let the lambda and the event be copied without copying the job or its result. The
    // worker only posts the result and leaves the session to finish_vault_work.
    auto result = std::make_shared<VaultJobResult>(run_vault_job(std::move(*job), store));
    proxy->post(VaultWorkDone{std::move(result)});
  });
}

void cmd_create(AppState& s, const IpcMessage& m) {
  // Wiped when this handler returns, possibly while the worker is still running, so the job must
  // own whatever it needs from the password. The same holds for the three handlers below.
  WipedText pass{text_arg(m.body, "pass")};
  start_job(s, begin_create(s.vault.session, pass.text));
}

void cmd_unlock(AppState& s, const IpcMessage& m) {
  WipedText pass{text_arg(m.body, "pass")};
  start_job(s, begin_unlock(s.vault.session, pass.text, now_of(s)));
}

void cmd_change(AppState& s, const IpcMessage& m) {
  WipedText old_pass{text_arg(m.body, "old")}, pass{text_arg(m.body, "pass")};
  start_job(s, begin_change(s.vault.session, old_pass.text, pass.text, now_of(s)));
}

void cmd_bind(AppState& s, const IpcMessage& m) {
  WipedText pass{text_arg(m.body, "pass")};
  // A missing "on" flag counts as off.
  start_job(s, begin_bind(s.vault.session, pass.text, flag_arg(m.body, "on").value_or(false), now_of(s)));
}

void cmd_lock(AppState& s, const IpcMessage&) {
  vault_lock(s.vault.session);
  after_vault_change(s);
}

void cmd_lockmin(AppState& s, const IpcMessage& m) {
  // A missing "min" is passed on as JSON null, which leaves the choice of a value to
  // lock_min_from_arg. The timer pass reads the setting each time, so the new delay counts from
  // its next run.
  s.settings.vault_lock_min = lock_min_from_arg(m.body.is_object() && m.body.contains("min") ? m.body["min"] : Json());
  save_settings(s);
  push_panel_state(s);
}

void cmd_lockhidden(AppState& s, const IpcMessage& m) {
  s.settings.vault_lock_hidden = flag_arg(m.body, "on").value_or(false);
  save_settings(s);
  push_panel_state(s);
}

void cmd_add(AppState& s, const IpcMessage& m) {
  WipedText pass{text_arg(m.body, "pass")};
  VaultOutcome out = vault_add(s.vault.session, text_arg(m.body, "site"), text_arg(m.body, "user"), pass.text,
                               s.platform->secret_store(), now_of(s), unix_micros_now());
  // A site to keep is returned when the entry was saved. It joins the kept sites, and the settings
  // are written only if it was not there already.
  if (out.keep_site) {
    bool newly_kept = s.settings.kept.insert(*out.keep_site).second;
    if (newly_kept) save_settings(s);
    toast(s, add_saved_toast(newly_kept));
  } else if (out.toast) {
    toast(s, *out.toast);
  }
  after_vault_change(s);
}

std::uint64_t entry_id(const IpcMessage& m) {
  // A message without an id becomes JSON null, so entry_id_from_arg is the one place that decides
  // what a bad or missing id means.
  return entry_id_from_arg(m.body.is_object() && m.body.contains("id") ? m.body["id"] : Json());
}

void cmd_del(AppState& s, const IpcMessage& m) {
  vault_del(s.vault.session, entry_id(m), s.platform->secret_store(), now_of(s));
  after_vault_change(s);
}

void cmd_reveal(AppState& s, const IpcMessage& m) {
  auto script = vault_reveal(s.vault.session, entry_id(m), now_of(s));
  if (!script) return;
  // Only the panel asked: the password goes to no other page.
  for (auto& t : s.tabs.list) {
    if (!t.is_panel || !t.view) continue;
    // The script carries the password and eval takes a plain string, so the copy made for the call
    // is wrapped to be wiped at the end of each turn of the loop.
    WipedText text{std::string(script->view())};
    t.view->eval(text.text);
  }
}

void cmd_copy(AppState& s, const IpcMessage& m) {
  auto copy = vault_copy(s.vault.session, entry_id(m), text_arg(m.body, "vesk"), now_of(s));
  if (!copy) return;
  // A password goes through copy_secret, the counterpart of the clear_copied_secret call in the
  // timer pass; other text is copied as ordinary text.
  if (copy->is_password) s.platform->system().copy_secret(copy->text.view());
  else s.platform->system().copy_text(std::string(copy->text.view()));
  // Stored as a point in time for vault_timer_pass. A later copy that also asks for clearing
  // replaces it, so the newest text gets its full delay.
  if (copy->clear_after) s.vault.clipboard_clear_at = now_of(s) + *copy->clear_after;
  if (!copy->toast.empty()) toast(s, copy->toast);
}

void cmd_fill(AppState& s, const IpcMessage& m) {
  Tab* target = current_content_tab(s);
  // A target without a site (no host in its address) gets an empty site:
  // nothing is filled, but the person is still brought back to it.
  std::optional<std::string> site;
  if (target) {
    auto host = host_of(target->url);
    site = host ? site_of(*host) : std::string();
  }
  // Two cases are kept apart: no value when there is no content tab at all, and an empty site when
  // there is one whose address has no host.
  FillDecision d = vault_fill(s.vault.session, entry_id(m), site ? std::optional<std::string_view>(*site) : std::nullopt,
                              now_of(s));
  if (d.fill && target && target->view) {
    // The script holds the user name and password in plain text and is wiped at the end of this
    // block.
    WipedText script{fill_script(d.fill->first.view(), d.fill->second.view())};
    target->view->eval_login(script.text);
  }
  if (!d.toast.empty()) toast(s, d.toast);
  if (d.return_to_target && target) {
    // If the target is already in front, only the focus has to go back to it; otherwise, as when
    // the panel is in front, the tab is selected too.
    if (s.tabs.active_tab == target->id) focus_active_tab(s);
    else select_tab(s, target->id, true);
  }
  push_panel_state(s);
}

// The result of a key derivation, back on the UI thread.
void finish_vault_work(AppState& s, VaultWorkDone& done) {
  if (!done.result) return;
  // The result is applied to the session here, on the UI thread, so it cannot run at the same time
  // as a command handler.
  VaultOutcome out = finish_vault_job(s.vault.session, std::move(*done.result), s.platform->secret_store(), now_of(s));
  if (out.toast) toast(s, *out.toast);
  after_vault_change(s);
  // Comes last because it may save a waiting offer and send a drop-down, which both need the
  // session that has just been opened.
  if (out.opened) login_after_unlock(s);
}

void on_event(AppState& s, UserEvent& event) {
  // An event holds one type at a time, so at most one of these two lines acts.
  if (auto* e = std::get_if<VaultWorkDone>(&event)) finish_vault_work(s, *e);
  if (auto* e = std::get_if<FileChosen>(&event)) import_file_chosen(s, *e);
}

// Automatic lock and clipboard clearing; returns the next time it has work.
std::optional<TimePoint> vault_timer_pass(AppState& s, TimePoint now) {
  // A true result means the interface has to be refreshed, so a pass that changes nothing pushes
  // nothing.
  if (vault_tick(s.vault.session, s.settings.vault_lock_min, s.settings.vault_lock_hidden,
                 s.window->minimised(), now))
    after_vault_change(s);
  // Kept apart from the lock: locking the vault does not cancel a clearing that is still due.
  if (s.vault.clipboard_clear_at && now >= *s.vault.clipboard_clear_at) {
    s.platform->system().clear_copied_secret();
    s.vault.clipboard_clear_at.reset();
  }
  // Worked out after the two steps above, so a clearing just done is not returned again. The
  // earlier time wins: a lock due in 300 s and a clearing due in 20 s give 20 s. With neither,
  // there is no next time.
  std::optional<TimePoint> next = auto_lock_deadline(s.vault.session, s.settings.vault_lock_min);
  if (s.vault.clipboard_clear_at && (!next || *s.vault.clipboard_clear_at < *next)) next = s.vault.clipboard_clear_at;
  return next;
}

void bar_section(AppState& s, OrderedJson& j) {
  j["vault"] = vault_bar_json(s.vault.session);
}

void panel_section(AppState& s, OrderedJson& j) {
  const Settings& set = s.settings;
  // The never-save list is shown in this section although the login commands edit it, which is why
  // those commands push the panel state as well.
  j["vault"] = vault_panel_json(s.vault.session, set.vault_lock_min, set.vault_lock_hidden,
                                s.platform->loop().now(), import_json(s), set.never_save);
}

constexpr Command kCommands[] = {
    {"vault.create", cmd_create}, {"vault.unlock", cmd_unlock}, {"vault.lock", cmd_lock},
    {"vault.change", cmd_change}, {"vault.bind", cmd_bind},     {"vault.lockmin", cmd_lockmin},
    {"vault.lockhidden", cmd_lockhidden}, {"vault.add", cmd_add}, {"vault.del", cmd_del},
    {"vault.reveal", cmd_reveal}, {"vault.copy", cmd_copy},       {"vault.fill", cmd_fill},
    {"vault.importok", cmd_vault_importok}, {"vault.importdel", cmd_vault_importdel},
    {"vault.import", cmd_vault_import},
};

}  // namespace

const Feature& vault_feature() {
  static constexpr Feature f{.commands = kCommands,
                             .on_event = on_event,
                             .timer = vault_timer_pass,
                             .bar = bar_section,
                             .panel = panel_section};
  return f;
}

}  // namespace vesk
