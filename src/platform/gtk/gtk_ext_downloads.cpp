// downloads.*: the browser's download list (never a private tab's
// downloads) in the extension's own pages, with the "downloads"
// permission; vesk's own transfer of an http(s) address into the download
// folder; onCreated, onChanged and onErased from what the list shows at
// each change.
#include <algorithm>
#include <set>

#include "extensions/download_rules.h"
#include "extensions/tab_rules.h"
#include "platform/gtk/gtk_ext_parts.h"
#include "platform/gtk/gtk_extensions.h"

namespace vesk::gtk {

using namespace ext_detail;

namespace {

std::optional<unsigned> id_arg(const Json& args) {
  Json id = arg_of(args, "id");
  if (!id.is_number_integer() || id.get<long long>() < 0 || id.get<long long>() > 0xffffffffLL) return std::nullopt;
  return id.get<unsigned>();
}

}  // namespace

void GtkExtensionHost::set_downloads(ExtensionDownloads* downloads) {
  downloads_ = downloads;
  downloads_seen_.clear();
  if (downloads_) downloads_changed();
}

void GtkExtensionHost::downloads_changed() {
  if (!downloads_ || diffing_downloads_) return;
  diffing_downloads_ = true;
  auto now = std::chrono::system_clock::now();
  std::vector<std::pair<const char*, Json>> events;
  std::set<unsigned> present;
  std::vector<DownloadEntry> entries = downloads_->entries();
  // Oldest first, so that extensions hear of them in the order they came.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    present.insert(it->id);
    auto& seen = downloads_seen_[it->id];
    bool fresh = !seen;
    if (fresh) {
      seen = std::make_unique<DownloadSeen>();
      seen->times.start = now;
    }
    if (it->state != 0 && !seen->times.end) seen->times.end = now;
    if (it->state == 0) seen->times.end.reset();  // started again ("Réessayer")
    Json item = download_object(*it, seen->times);
    if (fresh) events.emplace_back("downloads.onCreated", Json::array({item}));
    else if (auto delta = download_delta(seen->item, item)) events.emplace_back("downloads.onChanged", Json::array({*delta}));
    seen->item = std::move(item);
  }
  for (auto it = downloads_seen_.begin(); it != downloads_seen_.end();) {
    if (present.contains(it->first)) {
      ++it;
      continue;
    }
    events.emplace_back("downloads.onErased", Json::array({it->first}));
    it = downloads_seen_.erase(it);
  }
  diffing_downloads_ = false;
  if (events.empty()) return;
  for (const auto& [name, args] : events)
    for (auto& [id, e] : extensions_)
      if (e->running && has_permission(e->manifest, "downloads")) fire_event(*e, name, args);
}

std::vector<Json> GtkExtensionHost::downloads_as_seen() const {
  std::vector<Json> items;
  for (const auto& [id, seen] : downloads_seen_) items.push_back(seen->item);
  return items;
}

void GtkExtensionHost::downloads_call(Link& from, Extension& e, const std::string& method, const Json& args,
                                      JSCContext* ctx, WebKitScriptMessageReply* reply_to) {
  auto fail_with = [&](const std::string& why) {
    webkit_script_message_reply_return_error_message(reply_to, why.c_str());
  };
  auto done = [&](Result<void> r, const Json& value = Json()) {
    downloads_changed();
    if (!r) return fail_with(r.error());
    reply(reply_to, ctx, Json{{"v", value}});
  };
  // Only the extension's own pages hold the downloads API, as in Chrome.
  if (from.attached->page_of.empty()) return fail_with("Unsupported: " + method);
  if (!downloads_) return fail_with("The download list is not available.");
  downloads_changed();  // every item stamped before it is answered about

  if (method == "downloads.download") {
    auto request = check_download_options(arg_of(args, "options"));
    if (!request) return fail_with(request.error());
    if (!may_start_download(downloads_as_seen(), e.load.id, downloads_->waiting(e.load.id)))
      return fail_with(kDlTooMany);
    auto started = downloads_->start(e.load.id, *request);
    downloads_changed();
    if (!started) return fail_with(started.error());
    return reply(reply_to, ctx, Json{{"v", *started}});
  }
  if (method == "downloads.search" || method == "downloads.erase") {
    auto found = search_downloads(downloads_as_seen(), arg_of(args, "query"));
    if (!found) return fail_with(found.error());
    if (method == "downloads.search") return reply(reply_to, ctx, Json{{"v", *found}});
    Json erased = Json::array();
    for (const Json& item : *found) {
      unsigned id = item["id"].get<unsigned>();
      if (downloads_->erase(id)) erased.push_back(id);
    }
    return done({}, erased);
  }
  if (method == "downloads.showDefaultFolder") {
    downloads_->show_folder();
    return done({});
  }

  auto id = id_arg(args);
  if (!id || !downloads_seen_.contains(*id)) return fail_with(kDlInvalidId);
  // vesk's transfers cannot be paused, so none can be resumed: Chrome's
  // answers for an item in that case.
  if (method == "downloads.pause") return fail_with(kDlNotInProgress);
  if (method == "downloads.resume") return fail_with(kDlNotResumable);
  if (method == "downloads.cancel") return done(downloads_->cancel(*id));
  if (method == "downloads.removeFile") return done(downloads_->remove_file(*id));
  if (method == "downloads.show") return done(downloads_->show(*id), true);
  if (method == "downloads.open") {
    if (!has_permission(e.manifest, "downloads.open")) return fail_with(kDlOpenPermission);
    // The page's own word that a click or key press led here (read there
    // from the engine before the extension's scripts ran).
    if (arg_of(args, "gesture") != true) return fail_with(kDlUserGesture);
    return done(downloads_->open(*id));
  }
  // The desktop's icons are not read for extensions.
  if (method == "downloads.getFileIcon") return fail_with(kDlIconNotFound);
  fail_with("Unsupported: " + method);
}

}  // namespace vesk::gtk
