#pragma once
// The Linux backend: GTK 4 for the window and the loop, WebKitGTK 6.0 for
// the views. Every callback from GTK only queues a LoopEvent (or, for views,
// calls a core handler that posts a UserEvent): state changes happen in the
// core, in order, outside GTK's own callbacks.
#include <glib.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/platform.h"

namespace vesk::gtk {

class GtkPlatform;

// Queue of loop events, filled from any thread, drained by an idle source.
class LoopQueue : public std::enable_shared_from_this<LoopQueue> {
 public:
  void push(LoopEvent e);
  void set_handler(std::function<void(LoopEvent)> h) { handler_ = std::move(h); }
  std::atomic<bool> ended{false};

 private:
  static gboolean drain(gpointer self);
  std::mutex mu_;
  std::deque<LoopEvent> pending_;
  bool scheduled_ = false;
  std::function<void(LoopEvent)> handler_;
};

class GtkLoop final : public EventLoop {
 public:
  GtkLoop();
  ~GtkLoop() override;
  std::shared_ptr<Waker> waker() override;
  TimePoint now() const override { return Clock::now(); }
  void set_wakeup(TimePoint at) override;
  int run(std::function<void(LoopEvent)> handler) override;
  void exit(int code) override;

  std::shared_ptr<LoopQueue> queue = std::make_shared<LoopQueue>();

 private:
  GMainLoop* loop_;
  guint timer_ = 0;
  int code_ = 0;
};

class GtkSystem final : public System {
 public:
  std::optional<std::filesystem::path> exe_path() const override;
  std::optional<std::string> env(const std::string& name) const override;
  void open_with_default(const std::filesystem::path& file) override;
  void spawn(const std::filesystem::path& exe, const std::vector<std::string>& args) override;
  void copy_text(const std::string& text) override;
  void copy_secret(std::string_view text) override;
  void clear_copied_secret() override;
  void choose_file(const FileDialog& dialog,
                   std::function<void(std::optional<std::filesystem::path>)> done) override;
  struct _GtkWindow* parent = nullptr;  // set by the window

 private:
  struct _GdkContentProvider* secret_content_ = nullptr;
};

class GtkPlatform final : public Platform {
 public:
  GtkPlatform();
  EventLoop& loop() override { return loop_; }
  System& system() override { return system_; }
  Result<std::unique_ptr<Window>> create_window(const WindowSpec& options) override;
  Result<std::unique_ptr<WebContext>> create_web_context(const std::filesystem::path& web_dir,
                                                          SchemeHandler serve) override;
  std::unique_ptr<InstanceChannel> instance_channel(const std::string& name) override;
  SecretStore* secret_store() override;

  void post(LoopEvent e) { loop_.queue->push(e); }
  // The widget that holds every view; set by the window.
  struct _GtkWidget* host = nullptr;

 private:
  GtkLoop loop_;
  GtkSystem system_;
  std::unique_ptr<SecretStore> secret_store_;
};

}  // namespace vesk::gtk
