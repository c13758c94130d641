#include "platform/gtk/gtk_downloads.h"

#include <unistd.h>

#include <algorithm>

#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/scheme_urls.h"

namespace vesk::gtk {

namespace {

// The core's interruption numbers (downloads/reasons.h) for WebKit's errors.
int reason_of(const GError* error, const char* destination) {
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    return 26;  // cancelled
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION)) {
    // WebKit does not say why the file could not be written: a folder that
    // went away or refuses writing is told apart from any other failure.
    if (destination) {
      gchar* folder = g_path_get_dirname(destination);
      bool writable = ::access(folder, W_OK) == 0;
      g_free(folder);
      if (!writable) return 2;  // access denied
    }
    return 1;  // file failed
  }
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return 13;  // network timeout
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_NETWORK) ||
      (error && error->domain == WEBKIT_NETWORK_ERROR) || (error && error->domain == G_IO_ERROR) ||
      (error && error->domain == G_RESOLVER_ERROR))
    return 12;  // network failed
  return 0;
}

}  // namespace

class DownloadWatch::Download final : public EngineDownload {
 public:
  Download(DownloadWatch& watch, WebKitDownload* d, bool ephemeral)
      : watch_(watch), d_(GObjectPtr<WebKitDownload>::ref(d)), ephemeral_(ephemeral) {
    g_signal_connect(d, "decide-destination", G_CALLBACK(&Download::on_decide), this);
    g_signal_connect(d, "failed", G_CALLBACK(&Download::on_failed), this);
    g_signal_connect(d, "finished", G_CALLBACK(&Download::on_finished), this);
  }
  ~Download() override { g_signal_handlers_disconnect_by_data(d_.get(), this); }

  std::string url() const override {
    WebKitURIRequest* req = webkit_download_get_request(d_.get());
    const char* uri = req ? webkit_uri_request_get_uri(req) : nullptr;
    return to_core_url(uri ? uri : "");
  }
  EngineDownloadStatus status() const override {
    EngineDownloadStatus st;
    st.state = state_;
    st.reason = reason_;
    st.received = webkit_download_get_received_data_length(d_.get());
    if (WebKitURIResponse* r = webkit_download_get_response(d_.get())) st.total = webkit_uri_response_get_content_length(r);
    if (const char* dest = webkit_download_get_destination(d_.get())) st.path = dest;
    return st;
  }
  bool set_destination(const std::filesystem::path& path) override {
    if (ended_) return false;
    // The core names only files it reserved (an empty file holds the name)
    // or that the person chose to replace.
    webkit_download_set_allow_overwrite(d_.get(), TRUE);
    webkit_download_set_destination(d_.get(), path.c_str());
    return true;
  }
  void cancel() override {
    if (!ended_) webkit_download_cancel(d_.get());
  }
  void on_change(std::function<void()> changed) override { changed_ = std::move(changed); }
  bool private_session() const override { return ephemeral_; }

 private:
  static gboolean on_decide(WebKitDownload*, const char* suggested, gpointer self) {
    auto* d = static_cast<Download*>(self);
    std::shared_ptr<Download> keep = d->shared();
    if (!keep || !d->watch_.handlers_.on_start) {
      webkit_download_cancel(d->d_.get());
      return TRUE;
    }
    // The engine waits until set_destination or cancel: the core may ask
    // the person first.
    d->watch_.handlers_.on_start(keep, suggested ? suggested : "");
    return TRUE;
  }
  // "failed" comes before "finished".
  static void on_failed(WebKitDownload* wd, GError* error, gpointer self) {
    auto* d = static_cast<Download*>(self);
    d->failed_ = true;
    d->reason_ = reason_of(error, webkit_download_get_destination(wd));
  }
  static void on_finished(WebKitDownload*, gpointer self) {
    auto* d = static_cast<Download*>(self);
    std::shared_ptr<Download> keep = d->shared();
    d->ended_ = true;
    d->state_ = d->failed_ ? EngineDownloadStatus::State::Interrupted : EngineDownloadStatus::State::Completed;
    if (d->changed_) d->changed_();
    d->watch_.forget(d);
  }
  std::shared_ptr<Download> shared() {
    for (auto& p : watch_.running_)
      if (p.get() == this) return p;
    return nullptr;
  }

  DownloadWatch& watch_;
  GObjectPtr<WebKitDownload> d_;
  bool ephemeral_ = false;
  EngineDownloadStatus::State state_ = EngineDownloadStatus::State::InProgress;
  int reason_ = 0;
  bool failed_ = false, ended_ = false;
  std::function<void()> changed_;
};

namespace {

// A private session ends when its last view closes: it leaves the list then.
void session_gone(gpointer self, GObject* gone) {
  auto* sessions = static_cast<std::vector<WebKitNetworkSession*>*>(self);
  std::erase(*sessions, reinterpret_cast<WebKitNetworkSession*>(gone));
}

}  // namespace

DownloadWatch::~DownloadWatch() {
  for (WebKitNetworkSession* s : sessions_) {
    g_object_weak_unref(G_OBJECT(s), &session_gone, &sessions_);
    g_signal_handlers_disconnect_by_data(s, this);
  }
}

void DownloadWatch::watch(WebKitNetworkSession* session) {
  sessions_.push_back(session);
  g_object_weak_ref(G_OBJECT(session), &session_gone, &sessions_);
  g_signal_connect(session, "download-started",
                   G_CALLBACK(+[](WebKitNetworkSession* session, WebKitDownload* d, gpointer self) {
                     static_cast<DownloadWatch*>(self)->start(d, webkit_network_session_is_ephemeral(session));
                   }), this);
}

void DownloadWatch::start(WebKitDownload* d, bool ephemeral) {
  running_.push_back(std::make_shared<Download>(*this, d, ephemeral));
}

void DownloadWatch::forget(Download* d) {
  // The engine is still emitting on the download: its last reference goes
  // once the loop is idle.
  auto it = std::find_if(running_.begin(), running_.end(), [d](const auto& p) { return p.get() == d; });
  if (it == running_.end()) return;
  auto* held = new std::shared_ptr<Download>(std::move(*it));
  running_.erase(it);
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer p) -> gboolean {
    delete static_cast<std::shared_ptr<Download>*>(p);
    return G_SOURCE_REMOVE;
  }, held, nullptr);
}

}  // namespace vesk::gtk
