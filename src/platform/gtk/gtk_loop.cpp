#include <gio/gio.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/gtk/gtk_platform.h"

namespace vesk::gtk {

void LoopQueue::push(LoopEvent e) {
  std::lock_guard lock(mu_);
  pending_.push_back(e);
  if (!scheduled_) {
    scheduled_ = true;
    // The queue outlives the loop (shared with the wakers): keep it alive
    // until the idle source has run.
    auto* keep = new std::shared_ptr<LoopQueue>(shared_from_this());
    g_idle_add_full(G_PRIORITY_DEFAULT, drain, keep, [](gpointer p) {
      delete static_cast<std::shared_ptr<LoopQueue>*>(p);
    });
  }
}

gboolean LoopQueue::drain(gpointer data) {
  auto& self = **static_cast<std::shared_ptr<LoopQueue>*>(data);
  std::deque<LoopEvent> events;
  {
    std::lock_guard lock(self.mu_);
    events.swap(self.pending_);
    self.scheduled_ = false;
  }
  for (LoopEvent e : events)
    if (self.handler_) self.handler_(e);
  return G_SOURCE_REMOVE;
}

namespace {
class QueueWaker final : public Waker {
 public:
  explicit QueueWaker(std::shared_ptr<LoopQueue> q) : q_(std::move(q)) {}
  bool wake() override {
    if (q_->ended) return false;
    q_->push(LoopEvent::Wake);
    return true;
  }

 private:
  std::shared_ptr<LoopQueue> q_;
};
}  // namespace

GtkLoop::GtkLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}
GtkLoop::~GtkLoop() { g_main_loop_unref(loop_); }

std::shared_ptr<Waker> GtkLoop::waker() { return std::make_shared<QueueWaker>(queue); }

void GtkLoop::set_wakeup(TimePoint at) {
  if (timer_) g_source_remove(timer_);
  auto ms = std::chrono::duration_cast<Millis>(at - Clock::now()).count();
  ms = std::clamp<long long>(ms, 0, 60000);
  timer_ = g_timeout_add(static_cast<guint>(ms), [](gpointer self) -> gboolean {
    auto* loop = static_cast<GtkLoop*>(self);
    loop->timer_ = 0;
    loop->queue->push(LoopEvent::Timer);
    return G_SOURCE_REMOVE;
  }, this);
}

int GtkLoop::run(std::function<void(LoopEvent)> handler) {
  queue->set_handler(std::move(handler));
  g_main_loop_run(loop_);
  return code_;
}

void GtkLoop::exit(int code) {
  code_ = code;
  queue->ended = true;
  g_main_loop_quit(loop_);
}

std::optional<std::filesystem::path> GtkSystem::exe_path() const {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

std::optional<std::string> GtkSystem::env(const std::string& name) const {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

void GtkSystem::open_with_default(const std::filesystem::path& file) {
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  if (!uri) return;
  g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
  g_free(uri);
}

void GtkSystem::spawn(const std::filesystem::path& exe, const std::vector<std::string>& args) {
  std::vector<gchar*> argv;
  argv.push_back(const_cast<gchar*>(exe.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
  argv.push_back(nullptr);
  g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace vesk::gtk

namespace vesk::gtk {

void GtkSystem::copy_text(const std::string& text) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  gdk_clipboard_set_text(gdk_display_get_clipboard(display), text.c_str());
}

void GtkSystem::copy_secret(std::string_view text) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  // The text itself, and the hint that KDE's and other clipboard managers
  // read to keep a password out of their history.
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  static const char kHint[] = "secret";
  GBytes* hint = g_bytes_new_static(kHint, sizeof kHint - 1);
  GdkContentProvider* parts[] = {
      gdk_content_provider_new_for_bytes("text/plain;charset=utf-8", bytes),
      gdk_content_provider_new_for_bytes("text/plain", bytes),
      gdk_content_provider_new_for_bytes("UTF8_STRING", bytes),
      gdk_content_provider_new_for_bytes("x-kde-passwordManagerHint", hint),
  };
  GdkContentProvider* all = gdk_content_provider_new_union(parts, 4);
  g_bytes_unref(bytes);
  g_bytes_unref(hint);
  gdk_clipboard_set_content(gdk_display_get_clipboard(display), all);
  if (secret_content_) g_object_unref(secret_content_);
  secret_content_ = all;  // the clipboard holds its own reference
}

void GtkSystem::clear_copied_secret() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !secret_content_) return;
  GdkClipboard* cb = gdk_display_get_clipboard(display);
  // Only while the clipboard still holds the password we put there: what
  // the user copied since is theirs.
  if (gdk_clipboard_get_content(cb) == secret_content_) gdk_clipboard_set_content(cb, nullptr);
  g_object_unref(secret_content_);
  secret_content_ = nullptr;
}

}  // namespace vesk::gtk

namespace vesk::gtk {

void GtkSystem::choose_file(const FileDialog& dialog,
                            std::function<void(std::optional<std::filesystem::path>)> done) {
  // GTK 4.8 has no GtkFileDialog: the native chooser, shown without a nested
  // loop; its answer comes back through the callback.
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      dialog.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  for (const auto& f : dialog.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) {
      std::string pattern = "*." + ext;
      gtk_file_filter_add_pattern(filter, pattern.c_str());
      std::string upper = "*.";
      for (char c : ext) upper += static_cast<char>(g_ascii_toupper(c));
      gtk_file_filter_add_pattern(filter, upper.c_str());
    }
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    g_object_unref(filter);
  }
  auto* cb = new std::function<void(std::optional<std::filesystem::path>)>(std::move(done));
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* d, int response, gpointer p) {
    auto* callback = static_cast<std::function<void(std::optional<std::filesystem::path>)>*>(p);
    std::optional<std::filesystem::path> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
      GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(d));
      if (file) {
        if (char* path = g_file_get_path(file)) {
          chosen = std::filesystem::path(path);
          g_free(path);
        }
        g_object_unref(file);
      }
    }
    (*callback)(std::move(chosen));
    delete callback;
    g_object_unref(d);
  }), cb);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace vesk::gtk
