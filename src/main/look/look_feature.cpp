/*
 * Handles the appearance commands and the events that follow from them, and adds the look to the
 * bar, side and panel snapshots. Theme and colour changes go through apply_look, which restyles
 * every view, while file and effect changes only render the internal pages again. Choosing a file
 * takes several steps: the command opens a dialog, the answer returns as a FileChosen event, and a
 * background is then copied on a worker whose result returns as BackgroundCopied. The flag
 * background_copy_running spans that copy and keeps a second one from starting.
 */
#include "main/look/look_feature.h"

#include <thread>

#include "main/ipc/toast.h"
#include "main/look/apply_look.h"
#include "main/pages/internal_pages.h"
#include "main/server/serve.h"
#include "main/state/snapshots.h"
#include "settings/i18n/language.h"
#include "settings/look_commands.h"
#include "settings/look_files.h"
#include "settings/look_snapshot.h"
#include "settings/my_themes.h"
#include "settings/palette.h"
#include "settings/settings_file.h"
#include "settings/theme_commands.h"
#include "util/media_types.h"

namespace vesk {

namespace {

const std::filesystem::path& data_root(const AppState& s) { return s.data_dir.root; }
// Only an explicit false makes a preview, which changes the settings in memory without saving
// them; a missing or ill-typed "commit" counts as true.
bool commit_of(const IpcMessage& m) { return flag_arg(m.body, "commit").value_or(true); }

// The view points into the message body, so it must not outlive the message. None means the key is
// missing or not a string, which stays distinct from an empty string.
std::optional<std::string_view> colour_arg(const IpcMessage& m, const char* key) {
  if (!m.body.is_object() || !m.body.contains(key) || !m.body[key].is_string()) return std::nullopt;
  return m.body[key].get_ref<const std::string&>();
}

void cmd_theme(AppState& s, const IpcMessage& m) {
  ThemeCommandResult r = apply_theme_command(s.settings, text_arg(m.body, "id"));
  apply_look(s, true);
  // Runs after apply_look, so the settings without the custom theme are already saved when the
  // files are cleaned.
  if (r.ended_custom_theme) clean_look_files(s.settings, data_root(s));
}

void cmd_custom(AppState& s, const IpcMessage& m) {
  apply_custom_command(s.settings, colour_arg(m, "bg"), colour_arg(m, "accent"), colour_arg(m, "text"));
  apply_look(s, commit_of(m));
}

void ask_for_file(AppState& s, std::string purpose, FileDialog dialog) {
  ProxyPtr proxy = s.proxy;
  // The callback holds its own copies of the proxy and the purpose and no reference to s, so it
  // can run after this function has returned. A cancelled dialog still posts an event, with no
  // path.
  s.platform->system().choose_file(dialog, [proxy, purpose](std::optional<std::filesystem::path> f) {
    proxy->post(FileChosen{purpose, f ? std::optional<std::string>(f->string()) : std::nullopt});
  });
}

void cmd_bgimage(AppState& s, const IpcMessage&) {
  if (s.look.background_copy_running) return;  // one copy at a time keeps the names apart
  ask_for_file(s, "bgimage",
               {translate("Image ou vid\xC3\xA9o de fond"),
                {{translate("Images et vid\xC3\xA9os"),
                  {"png", "jpg", "jpeg", "webp", "gif", "bmp", "avif", "mp4", "m4v", "webm", "mov", "ogv", "mkv"}},
                 {translate("Vid\xC3\xA9os"), {"mp4", "m4v", "webm", "mov", "ogv", "mkv"}}}});
}

void after_file_change(AppState& s) {
  // Saved before the clean-up, so that an interruption between the two leaves settings on disk
  // that already reflect the change.
  save_settings(s);
  clean_look_files(s.settings, data_root(s));
  render_internal_pages(s, false);
}

void cmd_bgclear(AppState& s, const IpcMessage&) {
  clear_background(s.settings);
  after_file_change(s);
  refresh_states(s);
}

void cmd_bgfx(AppState& s, const IpcMessage& m) {
  // These bounds clamp nothing: any non-negative integer is passed on as sent, and a missing or
  // negative one as none.
  apply_bgfx(s.settings, uint_arg(m.body, "blur", 0, UINT64_MAX), uint_arg(m.body, "dim", 0, UINT64_MAX));
  // With commit false the pages below still show the effect, but neither the settings file nor the
  // panel is updated.
  if (commit_of(m)) {
    save_settings(s);
    push_panel_state(s);
  }
  render_internal_pages(s, false);
}

void cmd_logo_pick(AppState& s, const IpcMessage&) {
  ask_for_file(s, "logo", {translate("Logo de l'accueil"),
                           {{translate("Images"),
                             {"png", "jpg", "jpeg", "webp", "gif", "svg", "ico", "bmp", "avif"}}}});
}

void cmd_logo_clear(AppState& s, const IpcMessage&) {
  clear_logo(s.settings);
  after_file_change(s);
  push_panel_state(s);
}

void cmd_logo_size(AppState& s, const IpcMessage& m) {
  apply_logo_size(s.settings, uint_arg(m.body, "v", 0, UINT64_MAX));
  if (commit_of(m)) {
    save_settings(s);
    push_panel_state(s);
  }
  render_internal_pages(s, false);
}

void cmd_my_save(AppState& s, const IpcMessage& m) {
  save_my_theme(s.settings, text_arg(m.body, "name"), translate("Th\xC3\xA8me"));
  apply_look(s, true);
}

void cmd_my_apply(AppState& s, const IpcMessage& m) {
  // A missing or ill-typed id arrives as 0. When the call returns false, nothing is saved, redrawn
  // or cleaned.
  if (!apply_my_theme(s.settings, id_arg(m.body, "id"))) return;
  apply_look(s, true);
  clean_look_files(s.settings, data_root(s));
}

void cmd_my_update(AppState& s, const IpcMessage& m) {
  if (!update_my_theme(s.settings, id_arg(m.body, "id"))) return;
  save_settings(s);
  clean_look_files(s.settings, data_root(s));
  push_panel_state(s);
}

void cmd_my_rename(AppState& s, const IpcMessage& m) {
  rename_my_theme(s.settings, id_arg(m.body, "id"), text_arg(m.body, "name"));
  save_settings(s);
  push_panel_state(s);
}

void cmd_my_dup(AppState& s, const IpcMessage& m) {
  duplicate_my_theme(s.settings, id_arg(m.body, "id"));
  save_settings(s);
  push_panel_state(s);
}

void cmd_my_del(AppState& s, const IpcMessage& m) {
  delete_my_theme(s.settings, id_arg(m.body, "id"));
  save_settings(s);
  clean_look_files(s.settings, data_root(s));
  push_panel_state(s);
}

// Common ending for logo and background copies. An outcome not marked as changed writes nothing to
// disk, but its toast is still shown and the states are refreshed.
void show_look_outcome(AppState& s, const LookFileOutcome& o) {
  if (o.changed) after_file_change(s);
  if (!o.toast.empty()) toast(s, o.toast);
  refresh_states(s);
}

void file_chosen(AppState& s, FileChosen& e) {
  if (!e.path) return;  // cancelled
  std::filesystem::path chosen(*e.path);
  if (e.purpose == "bgimage") {
    // Tested again because two dialogs may be opened before either is answered; the first answer
    // starts the copy and the second is dropped here.
    if (s.look.background_copy_running) return;
    LookPick pick = background_pick(s.settings, chosen);
    if (is_video_name(pick.extension)) toast(s, "Copie de la vid\xC3\xA9o\xE2\x80\xA6");
    // Stays set until background_copy_done, so bgimage commands and late dialog answers are turned
    // away meanwhile.
    s.look.background_copy_running = true;
    std::filesystem::path root = data_root(s);
    ProxyPtr proxy = s.proxy;
    // The worker gets copies of the pick, the folder and the proxy and does not touch s. The
    // settings are used again only when the event is handled.
    s.workers.run([pick, root, proxy] { proxy->post(BackgroundCopied{copy_look_file(pick, root)}); });
  } else if (e.purpose == "logo") {
    // The logo is copied within this call, so it needs no running flag, but handling the event
    // lasts as long as the copy.
    show_look_outcome(s, logo_copied(s.settings, copy_look_file(logo_pick(s.settings, chosen), data_root(s))));
  }
}

void background_copy_done(AppState& s, BackgroundCopied& e) {
  // Cleared before the result is looked at, so that a failed copy does not block the next pick.
  s.look.background_copy_running = false;
  show_look_outcome(s, background_copied(s.settings, e.result));
}

void on_event(AppState& s, UserEvent& event) {
  // Other kinds of event match neither test and are left untouched.
  if (auto* e = std::get_if<FileChosen>(&event)) file_chosen(s, *e);
  else if (auto* e = std::get_if<BackgroundCopied>(&event)) background_copy_done(s, *e);
}

// Every page is drawn in the look's theme and colours.
void theme_section(AppState& s, OrderedJson& j) {
  Palette p = palette_of(s.settings);
  OrderedJson vars = OrderedJson::object();
  for (const auto& [k, v] : p.shell_vars) vars[k] = v;
  j["theme"] = s.settings.theme;
  j["vars"] = std::move(vars);
}

void panel_section(AppState& s, OrderedJson& j) {
  theme_section(s, j);
  OrderedJson look = appearance_snapshot_json(s.settings);
  // Added after the theme section, so where both have a key, the appearance snapshot's value
  // stays.
  for (auto& [k, v] : look.items()) j[k] = v;
}

constexpr Command kCommands[] = {
    {"theme", cmd_theme},         {"custom", cmd_custom},           {"bgimage", cmd_bgimage},
    {"bgclear", cmd_bgclear},     {"bgfx", cmd_bgfx},               {"logo.pick", cmd_logo_pick},
    {"logo.clear", cmd_logo_clear}, {"logo.size", cmd_logo_size},
    {"mytheme.save", cmd_my_save},     {"mytheme.apply", cmd_my_apply},
    {"mytheme.update", cmd_my_update}, {"mytheme.rename", cmd_my_rename},
    {"mytheme.dup", cmd_my_dup},       {"mytheme.del", cmd_my_del},
};

}  // namespace

const Feature& look_feature() {
  // The bar and the side get only the theme and its colours; the panel also gets the appearance
  // settings. Being static, the object outlives the returned reference.
  static constexpr Feature f{.commands = kCommands,
                             .on_event = on_event,
                             .bar = theme_section,
                             .side = theme_section,
                             .panel = panel_section};
  return f;
}

}  // namespace vesk
