#include "platform/gtk/site_data.h"

#include <memory>

namespace vesk::gtk {

namespace {

// Everything a site can leave behind: cookies, local and session storage,
// IndexedDB, service workers and their caches, the disk and memory caches,
// HSTS, and what tracking prevention noted about it.
constexpr auto kAllData = WEBKIT_WEBSITE_DATA_ALL;

}  // namespace

// One asked question. It holds the cancellable itself: an answer that comes
// after the context went finds it cancelled and touches nothing else.
struct SiteData::Call {
  Call(SiteData* s, GCancellable* c) : self(s), cancel(G_CANCELLABLE(g_object_ref(c))) {}
  ~Call() { g_object_unref(cancel); }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  bool gone() const { return g_cancellable_is_cancelled(cancel); }

  SiteData* self;
  GCancellable* cancel;
  std::function<void(std::optional<std::vector<std::string>>)> listed;
  std::function<void(bool)> removed;
};

SiteData::SiteData(WebKitNetworkSession* session)
    : manager_(webkit_network_session_get_website_data_manager(session)), cancel_(g_cancellable_new()) {}

SiteData::~SiteData() {
  g_cancellable_cancel(cancel_);
  g_object_unref(cancel_);
  keep_listed(nullptr);
}

void SiteData::keep_listed(GList* records) {
  for (auto& [name, record] : listed_) webkit_website_data_unref(record);
  listed_.clear();
  for (GList* l = records; l; l = l->next) {
    auto* record = static_cast<WebKitWebsiteData*>(l->data);
    const char* name = webkit_website_data_get_name(record);
    if (!name || listed_.contains(name)) continue;
    listed_[name] = webkit_website_data_ref(record);
  }
}

void SiteData::list(std::function<void(std::optional<std::vector<std::string>>)> done) {
  auto* call = new Call(this, cancel_);
  call->listed = std::move(done);
  webkit_website_data_manager_fetch(
      manager_, kAllData, cancel_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* error = nullptr;
        GList* records = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
        if (error) g_error_free(error);
        if (call->gone()) {
          g_list_free_full(records, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
          return;
        }
        if (error) {
          call->listed(std::nullopt);
          return;
        }
        call->self->keep_listed(records);
        g_list_free_full(records, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
        std::vector<std::string> names;
        for (const auto& [name, record] : call->self->listed_) names.push_back(name);
        call->listed(std::move(names));
      },
      call);
}

void SiteData::remove(const std::vector<std::string>& names, std::function<void(bool ok)> done) {
  GList* records = nullptr;
  for (const std::string& name : names)
    if (auto it = listed_.find(name); it != listed_.end()) records = g_list_prepend(records, it->second);
  auto* call = new Call(this, cancel_);
  call->removed = std::move(done);
  if (!records) {
    // Nothing held under these names: done, on the next turn of the loop as
    // an engine answer would be.
    g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer data) -> gboolean {
      std::unique_ptr<Call> call(static_cast<Call*>(data));
      if (!call->gone()) call->removed(true);
      return G_SOURCE_REMOVE;
    }, call, nullptr);
    return;
  }
  webkit_website_data_manager_remove(
      manager_, kAllData, records, cancel_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* error = nullptr;
        bool ok = webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
        if (error) g_error_free(error);
        if (!call->gone()) call->removed(ok);
      },
      call);
  g_list_free(records);
}

}  // namespace vesk::gtk
