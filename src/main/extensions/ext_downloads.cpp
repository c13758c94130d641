/*
 * Lets extensions list, start and control downloads through one object registered with the web
 * view's extension host. It keeps no list of its own: calls work on s.downloads, and those that
 * change an item refresh the shown state. Actions on an existing download look it up through
 * `find`, which hides private ones, and opening or deleting a file also goes through
 * finished_file.
 */
#include "main/extensions/ext_downloads.h"

#include <algorithm>

#include "extensions/download_rules.h"
#include "main/downloads/direct_downloads.h"
#include "main/downloads/download_items.h"
#include "main/downloads/downloads_feature.h"
#include "main/state/snapshots.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

// A finished download's file, when it is still the regular file vesk wrote.
bool file_there(const DownloadItem& item) {
  // symlink_status does not follow links, so a link now standing at that path does not count as
  // the file. An error reads as no file either.
  std::error_code ec;
  return item.state == 1 && fs::is_regular_file(fs::symlink_status(item.path, ec));
}

class CoreDownloads final : public ExtensionDownloads {
 public:
  explicit CoreDownloads(AppState& s) : s_(s) {}
  ~CoreDownloads() override {
    // The host holds a plain pointer to this object, so it is cleared before the object goes.
    if (s_.web) s_.web->extensions().set_downloads(nullptr);
  }

  std::vector<DownloadEntry> entries() override {
    std::vector<DownloadEntry> out;
    for (const DownloadItem& i : s_.downloads.items) {
      if (i.ghost) continue;
      // A running download counts as having its file, since only finished ones are looked for on
      // disk.
      out.push_back({i.id, i.url, i.path.string(), i.state, i.reason, i.received, i.total,
                     i.state == 0 || file_there(i), i.by_extension});
    }
    return out;
  }

  Result<unsigned> start(const std::string& extension, const DownloadRequest& request) override {
    // The host checked the request; the address is checked again here, as
    // it names what vesk fetches.
    if (!request.url.starts_with("http://") && !request.url.starts_with("https://"))
      return fail(std::string(kDlNotWeb));
    // The extension's own choice wins; without one, the person's setting decides whether the
    // dialog opens.
    bool ask = request.ask.value_or(s_.settings.dl_ask);
    return start_address_download(s_, extension, request.url, request.name, ask);
  }

  std::size_t waiting(const std::string& extension) override {
    // These links have an id but no list item until their save dialog is answered, so entries()
    // does not show them.
    return std::count_if(s_.downloads.pending_links.begin(), s_.downloads.pending_links.end(),
                         [&](const auto& p) { return p.second.by_extension == extension; });
  }

  Result<void> cancel(unsigned id) override {
    DownloadItem* item = find(id);
    if (!item) return fail(kDlInvalidId);
    cancel_download(s_, *item);  // one that is over already is left, as in Chrome
    refresh_states(s_);
    return {};
  }

  Result<void> erase(unsigned id) override {
    DownloadItem* item = find(id);
    if (!item) return fail(kDlInvalidId);
    // The id is known to exist here, so a false can only mean the item is still running.
    if (!remove_download(s_, id)) return fail(kDlNotComplete);
    refresh_states(s_);
    return {};
  }

  Result<void> remove_file(unsigned id) override {
    auto file = finished_file(id);
    if (!file) return fail(file.error());
    std::error_code ec;
    // remove also returns false without an error when the file was already gone, which is why the
    // two cases get different messages.
    if (!fs::remove(*file, ec)) return fail(ec ? ec.message() : std::string(kDlFileGone));
    refresh_states(s_);
    return {};
  }

  Result<void> open(unsigned id) override {
    auto file = finished_file(id);
    if (!file) return fail(file.error());
    s_.platform->system().open_with_default(*file);
    return {};
  }

  Result<void> show(unsigned id) override {
    // Unlike open, this takes an item in any state, since it only points at the path.
    DownloadItem* item = find(id);
    if (!item) return fail(kDlInvalidId);
    s_.platform->system().show_in_folder(item->path);
    return {};
  }

  void show_folder() override {
    s_.platform->system().open_with_default(made_download_dir(s_));
  }

 private:
  // An item extensions may know: never a private tab's.
  DownloadItem* find(unsigned id) {
    DownloadItem* item = find_item(s_, id);
    // A private download gives the same null as an unknown id, so the error does not reveal that
    // it exists.
    return item && !item->ghost ? item : nullptr;
  }

  // The file of a complete download, while it is there: the only file an
  // extension may open or remove.
  Result<fs::path> finished_file(unsigned id) {
    DownloadItem* item = find(id);
    if (!item) return fail(kDlInvalidId);
    if (item->state != 1) return fail(kDlNotComplete);
    if (!file_there(*item)) return fail(kDlFileGone);
    return item->path;
  }

  AppState& s_;
};

}  // namespace

void connect_extension_downloads(AppState& s) {
  if (!s.web) return;
  s.extensions.downloads = std::make_shared<CoreDownloads>(s);
  // Registered after the assignment: replacing an earlier object runs its destructor, which clears
  // the host's pointer, so the reverse order would lose the new one.
  s.web->extensions().set_downloads(s.extensions.downloads.get());
}

void notice_download_changes(AppState& s) {
  // Does nothing until the object is connected, so it may be called at any time.
  if (s.web && s.extensions.downloads) s.web->extensions().downloads_changed();
}

}  // namespace vesk
