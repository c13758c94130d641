/*
 * Follows each engine download from its start to its end, matching `operations`, which holds the
 * engine's object, with the list item of the same id. The engine's callbacks mostly post events,
 * and the list changes when those are handled. A start either reserves a name at once or waits for
 * the save dialog; both ways lead to register_item, which creates the item. From then on the
 * periodic pass copies progress, and state_changed closes the item and drops the operation. A
 * download that hangs or breaks off can be handed to the direct downloader, after which the
 * engine's reports no longer touch the item.
 */
#include "main/downloads/engine_downloads.h"

#include "downloads/file_link.h"
#include "downloads/file_name.h"
#include "downloads/free_path.h"
#include "downloads/reasons.h"
#include "downloads/download_log.h"
#include "main/downloads/direct_downloads.h"
#include "main/downloads/download_items.h"
#include "main/ipc/toast.h"
#include "main/state/snapshots.h"
#include "settings/i18n/language.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

// The item id follows the colon, so the answer for download 42 comes back as "dl.save:42" and
// finds its operation again.
constexpr std::string_view kSavePurpose = "dl.save:";
// Both delays count from the pass that first saw every byte in, not from the start of the
// download.
constexpr auto kChecking = std::chrono::seconds(4);
constexpr auto kStuck = std::chrono::seconds(12);

// Runs inside the engine's callback, on the UI thread but outside the
// handling of events: it takes an id, names the file, keeps the download
// and posts what happened.
void on_engine_start(AppState& s, std::shared_ptr<EngineDownload> download, const std::string& suggested) {
  DownloadsState& d = s.downloads;
  std::uint32_t id = d.next_id++;
  std::string url = download->url();
  ProxyPtr proxy = s.proxy;
  // Captures the id and the proxy only. The callback carries no status; state_changed reads it
  // from the operation when the event is handled.
  download->on_change([proxy, id] { proxy->post(DownloadChanged{id}); });
  std::string name = download_file_name(url, suggested);
  EngineOperation op{download, "", false};
  // No destination is set and no list item exists yet. The operation waits in the map until
  // save_answered takes it up.
  if (s.settings.dl_ask) {
    d.operations[id] = std::move(op);
    proxy->post(DownloadAsk{id, url, name});
    return;
  }
  fs::path folder = made_download_dir(s);
  auto reserved = reserve_download_path(folder, name);
  // Shown for a refused download, which gets no reserved path but still needs a name in the list.
  fs::path path = folder / name;
  bool flag = false;
  if (!reserved) {
    // Nothing is written over: the download stops with the folder's reason.
    op.refusal = reserved.error();
    download->cancel();
  } else {
    path = *reserved;
    op.reserved = true;
    // When the engine does not take the destination, the path it reports is used instead, and the
    // flag marks that path as final in register_item.
    if (!download->set_destination(path)) {
      flag = true;
      if (auto p = download->status().path; !p.empty()) path = p;
    }
  }
  // Refused downloads are kept too: state_changed needs the refusal text to explain the failure.
  d.operations[id] = std::move(op);
  proxy->post(DownloadStarted{id, url, path.string(), flag});
}

// Ids are handed out from the 32-bit next_id, so narrowing an event's wider id loses nothing.
std::uint32_t id_of(std::uint64_t id) { return static_cast<std::uint32_t>(id); }

void state_changed(AppState& s, std::uint32_t id) {
  auto it = s.downloads.operations.find(id);
  // Normal for an operation already closed, or one dropped when its save dialog was cancelled: the
  // late event has nothing left to do.
  if (it == s.downloads.operations.end()) return;
  EngineDownloadStatus st = it->second.download->status();
  if (st.state == EngineDownloadStatus::State::InProgress) return;
  // Copied out because the operation is erased below, before the refusal is used.
  std::string refusal = it->second.refusal;
  bool interrupted = st.state == EngineDownloadStatus::State::Interrupted;
  log_download(s, "moteur #" + std::to_string(id) + " : état " + (interrupted ? "2" : "1") + ", raison " +
                      std::to_string(st.reason) + ", " + std::to_string(st.received) + " octets");
  // Dropped before the item is looked up, so an ended download is released even if its item is
  // gone or has passed to the direct downloader.
  s.downloads.operations.erase(it);
  DownloadItem* item = find_item(s, id);
  if (!item || item->state != 0) return;
  if (item->direct) return;  // the direct downloader owns it now
  // Only a real interruption is redone: not vesk's own refusal, not a cancel the person asked for,
  // and not an item already retried. The item stays in state 0, so the list shows one continuous
  // download.
  if (interrupted && refusal.empty() && !item->cancel_requested && !item->retried &&
      is_direct_url(item->url) && retry_after_interruption(st.reason)) {
    toast(s, "Le téléchargement a coincé : vesk le refait lui-même");
    start_direct(s, *item);
    return;
  }
  // Only a completed download takes the engine's path; an interrupted one keeps the path it was
  // registered with.
  if (!st.path.empty() && !interrupted) {
    item->path = st.path;
    item->path_final = true;
  }
  if (!interrupted) {
    std::error_code ec;
    auto size = fs::file_size(item->path, ec);
    // The size on disk wins over the engine's count, and setting both fields makes the item read
    // as full. If the file cannot be measured, the engine's count serves for both.
    item->received = item->total = ec ? st.received : size;
    // The refusal comes before the cancel test below: vesk itself cancelled that download, so it
    // would otherwise show as cancelled, without the folder's reason.
    finish_item(s, *item, 1, "");
  } else if (!refusal.empty()) {
    finish_item(s, *item, 2, refusal);
  } else if (st.reason == kInterruptUserCanceled || item->cancel_requested) {
    finish_item(s, *item, 3, "");
  } else {
    finish_item(s, *item, 2, std::string(interrupt_reason_text(st.reason)));
  }
  refresh_states(s);
}

void register_item(AppState& s, const DownloadStarted& e, bool chosen) {
  std::uint32_t id = id_of(e.id);
  log_download(s, "moteur #" + std::to_string(id) + " : " + log_address(e.url) + " -> " + e.path);
  DownloadItem& item = add_item(s, id, e.url, e.path);
  item.path_final = e.flag;
  item.chosen = chosen;
  // Size and privacy come from the live download; without an operation the item keeps unknown size
  // and ghost false.
  if (auto it = s.downloads.operations.find(id); it != s.downloads.operations.end()) {
    item.total = it->second.download->status().total;
    item.ghost = it->second.download->private_session();
  }
  tick_soon(s);
  toast(s, "Téléchargement : " + item_name(item));
  refresh_states(s);
  // The download may have ended before it had an item. If its operation is still held, it is
  // closed now instead of staying listed as running.
  state_changed(s, id);
}

void asked(AppState& s, const DownloadAsk& e) {
  log_download(s, "moteur #" + std::to_string(e.id) + " : départ " + log_address(e.url) + " (proposé : " +
                      e.suggested_path + ")");
  ask_save_path(s, std::string(kSavePurpose) + std::to_string(e.id), e.suggested_path);
}

void save_answered(AppState& s, std::uint32_t id, const std::optional<std::string>& path) {
  auto it = s.downloads.operations.find(id);
  if (it == s.downloads.operations.end()) return;
  // This copy keeps the download alive past the erase, so it can still be cancelled.
  std::shared_ptr<EngineDownload> download = it->second.download;
  if (!path) {
    // Erased before the cancel, so the change the cancel brings about finds no operation and adds
    // nothing. No list item was ever made for it.
    s.downloads.operations.erase(it);
    download->cancel();
    log_download(s, "annulé dans « Enregistrer sous »");
    toast(s, "Téléchargement annulé");
    return;
  }
  fs::path chosen = *path;
  s.downloads.last_save_dir = chosen.parent_path();
  bool flag = false;
  if (!download->set_destination(chosen)) {
    flag = true;
    if (auto p = download->status().path; !p.empty()) chosen = p;
  }
  register_item(s, DownloadStarted{id, download->url(), chosen.string(), flag}, true);
}

}  // namespace

void watch_engine_downloads(AppState& s) {
  AppState* state = &s;
  DownloadHandlers h;
  h.on_start = [state](std::shared_ptr<EngineDownload> download, const std::string& suggested) {
    on_engine_start(*state, std::move(download), suggested);
  };
  s.web->set_download_handlers(std::move(h));
}

void ask_save_path(AppState& s, const std::string& purpose, const std::string& name) {
  std::error_code ec;
  // The last folder saved to is preferred, but only while it still exists; otherwise the dialog
  // falls back to the folder in effect.
  fs::path start = !s.downloads.last_save_dir.empty() && fs::is_directory(s.downloads.last_save_dir, ec)
                       ? s.downloads.last_save_dir
                       : effective_download_dir(s);
  // The dialog opens there only if it exists: a download folder not made
  // yet is made now, as it would be for a download that does not ask.
  fs::create_directories(start, ec);
  FileDialog dialog;
  dialog.title = translate("Enregistrer sous");
  dialog.kind = DialogKind::Save;
  dialog.folder = start;
  dialog.file_name = name;
  ProxyPtr proxy = s.proxy;
  s.platform->system().choose_file(dialog, [proxy, purpose](std::optional<fs::path> f) {
    proxy->post(FileChosen{purpose, f ? std::optional<std::string>(f->string()) : std::nullopt});
  });
}

void cancel_engine_download(AppState& s, std::uint32_t id) {
  if (auto it = s.downloads.operations.find(id); it != s.downloads.operations.end()) it->second.download->cancel();
}

void engine_download_event(AppState& s, UserEvent& event) {
  if (auto* e = std::get_if<DownloadAsk>(&event)) return asked(s, *e);
  if (auto* e = std::get_if<DownloadStarted>(&event)) {
    bool reserved = false;
    if (auto it = s.downloads.operations.find(id_of(e->id)); it != s.downloads.operations.end())
      reserved = it->second.reserved;
    // Without a reservation the path does not belong to vesk, so the item is marked chosen and its
    // file is not taken for an empty placeholder.
    return register_item(s, *e, !reserved);
  }
  if (auto* e = std::get_if<DownloadChanged>(&event)) return state_changed(s, id_of(e->id));
  if (auto* e = std::get_if<FileChosen>(&event); e && e->purpose.starts_with(kSavePurpose)) {
    std::string rest = e->purpose.substr(kSavePurpose.size());
    std::uint32_t id = 0;
    // Rebuilds the decimal id written by asked: "42" gives 4, then 4 * 10 + 2 = 42.
    for (char c : rest) id = id * 10 + static_cast<std::uint32_t>(c - '0');
    save_answered(s, id, e->path);
  }
}

bool engine_download_tick(AppState& s, TimePoint now) {
  bool changed = false;
  for (auto& item : s.downloads.items) {
    // An item that was already redone once is not taken over again.
    if (item.state != 0 || item.direct || item.retried) continue;
    if (item.stall_since && now - *item.stall_since > kStuck) {
      // Taken over: the engine's later news of it is ignored.
      item.direct = std::make_shared<DirectHandle>();
      cancel_engine_download(s, item.id);
      toast(s, "Le téléchargement coince : vesk le refait lui-même");
      start_direct(s, item);
      changed = true;
    }
  }
  // Runs after the takeovers, so an item just handed over is skipped and its progress is not
  // overwritten with the engine's.
  for (auto& item : s.downloads.items) {
    if (item.state != 0 || item.direct) continue;
    auto it = s.downloads.operations.find(item.id);
    if (it == s.downloads.operations.end()) continue;
    EngineDownloadStatus st = it->second.download->status();
    if (st.received != item.received || st.total != item.total) {
      item.received = st.received;
      item.total = st.total;
      changed = true;
    }
    // Bytes still missing, or a size of 0 meaning unknown, clear the hang watch. A download of
    // unknown size is therefore never judged stuck.
    if (item.total == 0 || item.received < item.total) {
      if (item.stall_since || item.checking) changed = true;
      item.stall_since.reset();
      item.checking = false;
    } else if (!item.stall_since) {
      item.stall_since = now;
    } else if (now - *item.stall_since > kChecking && !item.checking) {
      item.checking = true;
      changed = true;
    }
  }
  return changed;
}

}  // namespace vesk
