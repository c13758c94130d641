/*
 * Turns page commands, events, timer passes and shutdown into changes of the one download list in
 * s.downloads, and describes that list as JSON for the bar and the panel. Commands find their item
 * by id, act on it, then refresh the shown state. The fetching happens elsewhere: an item with
 * `direct` set belongs to the direct downloader, one without it to the engine, and cancelling and
 * quitting choose between the two by that field. State 0 means running and decides what may be
 * cleared, removed or cancelled.
 */
#include "main/downloads/downloads_feature.h"

#include <algorithm>

#include "downloads/file_link.h"
#include "main/downloads/direct_downloads.h"
#include "main/downloads/download_items.h"
#include "main/downloads/engine_downloads.h"
#include "main/ipc/toast.h"
#include "main/state/snapshots.h"
#include "settings/i18n/language.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFolderPurpose = "dl.dir";
constexpr Millis kRunningTick{500};

void settings_changed(AppState& s) {
  (void)save_settings(s);
  refresh_states(s);
}

// Null when no item has the id, such as one already taken off the list, so callers test it before
// use.
DownloadItem* item_arg(AppState& s, const IpcMessage& m) { return find_item(s, id_arg(m.body, "id")); }

void cmd_cancel(AppState& s, const IpcMessage& m) {
  if (DownloadItem* item = item_arg(s, m)) cancel_download(s, *item);
  refresh_states(s);
}

void cmd_remove(AppState& s, const IpcMessage& m) {
  (void)remove_download(s, id_arg(m.body, "id"));
  refresh_states(s);
}

void cmd_clear(AppState& s, const IpcMessage&) {
  // Running items stay, since their transfer still reports to them by id. Ended ones leave the
  // list but their files are not touched.
  std::erase_if(s.downloads.items, [](const DownloadItem& i) { return i.state != 0; });
  refresh_states(s);
}

void cmd_retry(AppState& s, const IpcMessage& m) {
  DownloadItem* item = item_arg(s, m);
  // Failed (2) and cancelled (3) items start again on the direct downloader, even when the engine
  // fetched them the first time.
  if (item && item->state >= 2) start_direct(s, *item);
  refresh_states(s);
}

void cmd_open(AppState& s, const IpcMessage& m) {
  DownloadItem* item = item_arg(s, m);
  if (item && item->state == 1) s.platform->system().open_with_default(item->path);
  refresh_states(s);
}

void cmd_show(AppState& s, const IpcMessage& m) {
  if (DownloadItem* item = item_arg(s, m)) s.platform->system().show_in_folder(item->path);
  refresh_states(s);
}

void cmd_diag(AppState& s, const IpcMessage&) {
  s.platform->system().copy_text(s.downloads.log.text());
  toast(s, "Détails copiés : colle-les à k7mo");
  refresh_states(s);
}

void cmd_ask(AppState& s, const IpcMessage& m) {
  // A message without a usable flag turns asking on, so a malformed one never makes downloads
  // start without the dialog.
  s.settings.dl_ask = flag_arg(m.body, "on").value_or(true);
  settings_changed(s);
}

void cmd_dir(AppState& s, const IpcMessage&) {
  FileDialog dialog;
  dialog.title = translate("Dossier des téléchargements");
  dialog.kind = DialogKind::Folder;
  dialog.folder = effective_download_dir(s);
  ProxyPtr proxy = s.proxy;
  s.platform->system().choose_file(dialog, [proxy](std::optional<fs::path> f) {
    // The answer is posted as an event, so the settings change in on_event and not inside the
    // dialog's callback. A dialog closed without a choice posts no path.
    proxy->post(FileChosen{std::string(kFolderPurpose), f ? std::optional<std::string>(f->string()) : std::nullopt});
  });
  refresh_states(s);
}

void cmd_dirreset(AppState& s, const IpcMessage&) {
  // An empty dl_dir stands for the default folder; the panel's `custom` tests the same thing.
  s.settings.dl_dir.clear();
  settings_changed(s);
}

void cmd_smartscreen(AppState& s, const IpcMessage& m) {
  // Kept in the settings even where the engine has no such check, so a
  // settings file carried to a system that has one keeps its choice.
  s.settings.smartscreen = flag_arg(m.body, "on").value_or(false);
  s.web->set_reputation_check(s.settings.smartscreen);
  toast(s, s.settings.smartscreen ? "Vérification SmartScreen activée" : "Vérification SmartScreen coupée");
  settings_changed(s);
}

constexpr Command kCommands[] = {
    {"dl.cancel", cmd_cancel}, {"dl.remove", cmd_remove},   {"dl.clear", cmd_clear},
    {"dl.retry", cmd_retry},   {"dl.open", cmd_open},       {"dl.show", cmd_show},
    {"dl.diag", cmd_diag},     {"dl.ask", cmd_ask},         {"dl.dir", cmd_dir},
    {"dl.dirreset", cmd_dirreset}, {"dl.smartscreen", cmd_smartscreen},
};

void start(AppState& s) {
  // Set before downloads are watched, because log lines are stamped relative to it.
  s.downloads.started = s.platform->loop().now();
  watch_engine_downloads(s);
  if (s.settings.smartscreen) s.web->set_reputation_check(true);
}

void on_event(AppState& s, UserEvent& event) {
  // Only this feature's own folder answer stops here. Other FileChosen events, such as a save
  // dialog's, must go on to the handlers below.
  if (auto* e = std::get_if<FileChosen>(&event); e && e->purpose == kFolderPurpose) {
    if (e->path) {
      s.settings.dl_dir = *e->path;
      settings_changed(s);
    }
    return;
  }
  engine_download_event(s, event);
  direct_download_event(s, event);
}

bool any_running(const AppState& s) {
  return std::any_of(s.downloads.items.begin(), s.downloads.items.end(),
                     [](const DownloadItem& i) { return i.state == 0; });
}

std::optional<TimePoint> timer(AppState& s, TimePoint now) {
  // The due time is cleared before the pass so that the line below can set a new one. With a tick
  // due at 1000 ms and a call at 1020 ms, the pass runs and the next is due at 1520 ms.
  if (s.downloads.tick_at && now >= *s.downloads.tick_at) {
    s.downloads.tick_at.reset();
    if (engine_download_tick(s, now)) refresh_states(s);
  }
  // An earlier due time is kept, not pushed back. With nothing running no new time is set, so the
  // timer goes quiet.
  if (any_running(s) && !s.downloads.tick_at) s.downloads.tick_at = now + kRunningTick;
  return s.downloads.tick_at;
}

void quit(AppState& s) {
  // Transfers stop at once; what they held in the folder (the ".part" and
  // the empty file that kept the name) goes with them.
  for (auto& item : s.downloads.items) {
    // Ended items are skipped: a finished file must survive the quit.
    if (item.state != 0) continue;
    if (item.direct) item.direct->cancel = true;
    else cancel_engine_download(s, item.id);
    release_item_files(item);
  }
}

void bar_section(AppState& s, OrderedJson& j) {
  std::uint64_t running = 0, received = 0, total = 0;
  bool known = true;
  for (const auto& i : s.downloads.items) {
    if (i.state != 0) continue;
    ++running;
    received += i.received;
    total += i.total;
    // One running item of unknown size makes the whole sum meaningless, so the bar then gets -1
    // instead of a fraction.
    if (i.total == 0) known = false;
  }
  // Sizes are summed before dividing: 30 of 100 and 20 of 300 give 50/400 = 0.125. The cap covers
  // a transfer that receives more than it announced.
  double progress = known && total > 0 ? std::min(1.0, double(received) / double(total)) : -1.0;
  j["dl"] = {{"count", s.downloads.items.size()}, {"running", running}, {"progress", progress}};
}

void panel_section(AppState& s, OrderedJson& j) {
  OrderedJson list = OrderedJson::array();
  for (const auto& i : s.downloads.items) {
    list.push_back({{"id", i.id}, {"name", item_name(i)}, {"size", i.received}, {"total", i.total},
                    {"state", i.state}, {"reason", i.reason}, {"checking", i.checking},
                    {"retry", i.state >= 2 && is_direct_url(i.url)}});
  }
  j["dl"] = std::move(list);
  const Settings& set = s.settings;
  // `dir` is the folder really used and `custom` only says that one was set, so both can hold
  // while the chosen folder is missing and the default is shown.
  j["dlcfg"] = {{"ask", set.dl_ask}, {"dir", effective_download_dir(s).string()}, {"custom", !set.dl_dir.empty()},
                {"smartscreen", set.smartscreen},
                // The engine here has no reputation check: the page hides the switch.
                {"check", s.web && s.web->has_reputation_check()}};
}

}  // namespace

void cancel_download(AppState& s, DownloadItem& item) {
  if (item.state != 0) return;
  // Read when the engine reports the end: it makes the item end as cancelled rather than failed,
  // and keeps the direct downloader from trying it again.
  item.cancel_requested = true;
  if (item.direct) item.direct->cancel = true;
  else cancel_engine_download(s, item.id);
}

bool remove_download(AppState& s, std::uint32_t id) {
  // Both tests sit in one pass, so a running item and an unknown id give the same false; a caller
  // that must tell them apart looks the item up first.
  return std::erase_if(s.downloads.items, [id](const DownloadItem& i) { return i.id == id && i.state != 0; }) > 0;
}

const Feature& downloads_feature() {
  static constexpr Feature f{.commands = kCommands, .start = start, .on_event = on_event, .timer = timer,
                             .quit = quit, .bar = bar_section, .panel = panel_section};
  return f;
}

}  // namespace vesk
