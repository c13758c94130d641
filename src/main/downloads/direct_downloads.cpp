/*
 * Fetches files with vesk's own transfer instead of the engine's, for an intercepted link, an
 * extension's request or an item already listed. A link gets its id first, then a target path, at
 * once or after the save dialog; it then becomes an item, and start_direct hands the transfer to a
 * worker. The worker reports back through the proxy as events, which direct_download_event passes
 * to the matching handler. The run number in a report must equal the one on the item's handle, so
 * reports of an earlier attempt change nothing.
 */
#include "main/downloads/direct_downloads.h"

#include <algorithm>

#include "downloads/direct_fetch.h"
#include "downloads/download_log.h"
#include "downloads/file_link.h"
#include "downloads/file_name.h"
#include "downloads/free_path.h"
#include "downloads/reasons.h"
#include "main/downloads/download_items.h"
#include "main/downloads/engine_downloads.h"
#include "main/ipc/toast.h"
#include "main/state/snapshots.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLinkPurpose = "dl.link:";

// The file to write: the item's own name when it is still held (or was
// chosen by the person), else a free one in the same folder.
Result<fs::path> target_for(DownloadItem& item) {
  if (item.chosen) return item.path;
  std::error_code ec;
  auto st = fs::symlink_status(item.path, ec);
  // An empty regular file here is taken as the reservation still in place. If it is gone, has
  // content or is a symlink, another name is reserved, so existing bytes are not written over.
  if (!ec && fs::is_regular_file(st) && fs::file_size(item.path, ec) == 0 && !ec) return item.path;
  fs::create_directories(item.path.parent_path(), ec);
  return reserve_download_path(item.path.parent_path(), item.path.filename().string());
}

void new_link_item(AppState& s, const PendingLink& link, Result<fs::path> target, bool chosen) {
  const std::string& url = link.url;
  DownloadItem& item = add_item(s, link.id, url, target ? *target : effective_download_dir(s) / download_file_name(url, ""));
  item.by_extension = link.by_extension;
  const std::optional<TabId>& tab = link.tab;
  item.origin_tab = tab;
  if (tab)
    if (Tab* t = find_tab(s, *tab)) item.ghost = t->ghost;
  // Without a target nothing was reserved, so the item counts as chosen: finish_item then leaves
  // the path alone instead of releasing a name this item never held.
  item.chosen = chosen || !target;
  toast(s, "Téléchargement : " + item_name(item));
  if (!target) {
    finish_item(s, item, 2, target.error());
    refresh_states(s);
    return;
  }
  start_direct(s, item);
}

// vesk's own transfer of `link.url` as `file` in the download folder, or
// where the save dialog says when `ask`. Its item's id is given now; with
// the dialog the item comes once the person answers.
std::uint32_t start_link(AppState& s, PendingLink link, const std::string& file, bool ask) {
  link.id = s.downloads.next_id++;
  if (ask) {
    // The dialog's answer brings back its purpose string, so the link waits in pending_links under
    // a number written into it: key 42 gives "dl.link:42".
    std::uint32_t key = static_cast<std::uint32_t>(s.downloads.next_run++);
    s.downloads.pending_links[key] = link;
    ask_save_path(s, std::string(kLinkPurpose) + std::to_string(key), file);
    return link.id;
  }
  new_link_item(s, link, reserve_download_path(made_download_dir(s), file), false);
  return link.id;
}

void link_intercepted(AppState& s, const FileLinkIntercepted& e) {
  log_download(s, "lien fichier intercepté : " + log_address(e.url));
  start_link(s, {.tab = e.tab, .url = e.url}, download_file_name(e.url, ""), s.settings.dl_ask);
}

void link_saved(AppState& s, std::uint32_t key, const std::optional<std::string>& path) {
  auto it = s.downloads.pending_links.find(key);
  if (it == s.downloads.pending_links.end()) return;
  PendingLink link = it->second;
  // Taken out before the answer is looked at: a cancelled link does not linger, and a second
  // answer for the same key finds nothing.
  s.downloads.pending_links.erase(it);
  if (!path) {
    log_download(s, "annulé dans « Enregistrer sous »");
    toast(s, "Téléchargement annulé");
    return;
  }
  s.downloads.last_save_dir = fs::path(*path).parent_path();
  new_link_item(s, link, fs::path(*path), true);
}

void progressed(AppState& s, const DirectProgress& e) {
  DownloadItem* item = find_item(s, static_cast<std::uint32_t>(e.id));
  // A report can arrive after the item ended or was started again; state 0 and a matching run let
  // through only the transfer now running.
  if (!item || item->state != 0 || !item->direct || item->direct->run != e.run) return;
  item->received = e.received;
  item->total = e.total;
  refresh_states(s);
}

void finished(AppState& s, const DirectFinished& e) {
  DownloadItem* item = find_item(s, static_cast<std::uint32_t>(e.id));
  if (!item || !item->direct || item->direct->run != e.run) return;
  std::string id = std::to_string(item->id);
  log_download(s, "direct #" + id + " : " +
                      (e.result ? "fini (" + std::to_string(*e.result) + " octets)" : "échec : " + e.result.error()));
  bool cancelled = !e.result && e.result.error() == kDirectCancelled;
  // A failure, unlike a cancel, goes back to the engine while the tab it came from still has a
  // view. The item then leaves the list without finish_item, so no failure toast appears. Items
  // without a tab, such as those of start_address_download, simply end as failed.
  if (!e.result && !cancelled && item->origin_tab) {
    Tab* tab = find_tab(s, *item->origin_tab);
    if (tab && tab->view && !tab->is_panel) {
      // The engine gets its chance with the link, once: its own download
      // (with the page's cookies) takes a free name of its own.
      std::string url = item->url;
      // The files go first, while the item still exists; its url and id are copied out because
      // `item` is no longer valid after the erase.
      release_item_files(*item);
      s.tabs.allow_once.insert(url);
      std::uint32_t gone = item->id;
      std::erase_if(s.downloads.items, [gone](const DownloadItem& i) { return i.id == gone; });
      tab->view->load_url(url);
      log_download(s, "repasse par le moteur : " + log_address(url));
      refresh_states(s);
      return;
    }
  }
  item->direct.reset();
  item->part.clear();  // moved onto the target, or removed by the worker
  if (e.result) {
    item->received = item->total = *e.result;
    finish_item(s, *item, 1, "");
  } else if (cancelled) {
    finish_item(s, *item, 3, "");
  } else {
    finish_item(s, *item, 2, e.result.error());
  }
  refresh_states(s);
}

}  // namespace

std::uint32_t start_address_download(AppState& s, const std::string& extension, const std::string& url,
                                     const std::string& name, bool ask) {
  log_download(s, "demandé par une extension : " + log_address(url));
  return start_link(s, {.url = url, .by_extension = extension}, download_file_name(url, name), ask);
}

void start_direct(AppState& s, DownloadItem& item) {
  if (!is_direct_url(item.url)) return;
  // Shared with the worker, so the cancel flag outlives the item if that is removed during the
  // transfer.
  auto handle = std::make_shared<DirectHandle>();
  handle->run = s.downloads.next_run++;
  item.direct = handle;
  item.received = item.total = 0;
  item.state = 0;
  item.reason.clear();
  item.checking = false;
  item.cancel_requested = false;
  item.stall_since.reset();
  item.retried = true;
  auto target = target_for(item);
  Result<fs::path> part = target ? reserve_part_path(*target) : fail(target.error());
  if (!part) {
    // The folder refuses: nothing is fetched and nothing is written.
    item.direct.reset();
    log_download(s, "direct #" + std::to_string(item.id) + " : échec : " + part.error());
    finish_item(s, item, 2, part.error());
    refresh_states(s);
    return;
  }
  item.path = *target;
  item.part = *part;
  // The worker gets copies and numbers, never the item itself: the list may move or drop it while
  // the transfer runs.
  DirectJob job{item.url, item.path, item.part, item.chosen};
  std::uint64_t id = item.id, run = handle->run;
  ProxyPtr proxy = s.proxy;
  s.workers.run([job, handle, proxy, id, run] {
    auto result = direct_download(job, DirectLimits{}, handle->cancel, [&](std::uint64_t r, std::uint64_t t) {
      proxy->post(DirectProgress{id, run, r, t});
    });
    proxy->post(DirectFinished{id, run, std::move(result)});
  });
  log_download(s, "direct #" + std::to_string(item.id) + " : " + log_address(item.url) + " -> " + item.path.string());
  tick_soon(s);
  refresh_states(s);
}

void direct_download_event(AppState& s, UserEvent& event) {
  if (auto* e = std::get_if<FileLinkIntercepted>(&event)) return link_intercepted(s, *e);
  if (auto* e = std::get_if<DirectProgress>(&event)) return progressed(s, *e);
  if (auto* e = std::get_if<DirectFinished>(&event)) return finished(s, *e);
  if (auto* e = std::get_if<FileChosen>(&event); e && e->purpose.starts_with(kLinkPurpose)) {
    std::uint32_t key = 0;
    // The digits come from std::to_string in start_link: for "dl.link:42", '4' gives 4, then 4 *
    // 10 + 2 gives 42.
    for (char c : e->purpose.substr(kLinkPurpose.size())) key = key * 10 + static_cast<std::uint32_t>(c - '0');
    link_saved(s, key, e->path);
  }
}

}  // namespace vesk
