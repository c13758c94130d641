#pragma once
// The Linux backend: GTK 4 for the window and the loop, WebKitGTK 6.0 for
// the views. Every callback from GTK only queues a LoopEvent (or, for views,
// calls a core handler that posts a UserEvent): state changes happen in the
// core, in order, outside GTK's own callbacks.
#include <memory>

#include "platform/gtk/gtk_loop.h"
#include "platform/gtk/gtk_system.h"
#include "platform/platform.h"

typedef struct _GDBusConnection GDBusConnection;

namespace vesk::gtk {

class GtkPlatform final : public Platform {
 public:
  GtkPlatform();
  ~GtkPlatform() override;
  EventLoop& loop() override { return loop_; }
  System& system() override { return system_; }
  Result<std::unique_ptr<Window>> create_window(const WindowSpec& options) override;
  Result<std::unique_ptr<WebContext>> create_web_context(const std::filesystem::path& web_dir,
                                                          SchemeHandler serve) override;
  std::unique_ptr<InstanceChannel> instance_channel(const std::string& name,
                                                   const std::filesystem::path& data_dir) override;
  SecretStore* secret_store() override;
  std::unique_ptr<SoundServer> sound_server() override;

  void post(LoopEvent e) { loop_.queue->push(e); }
  // The widget that holds every view; set by the window.
  struct _GtkWidget* host = nullptr;

 private:
  // Starts connecting to the session bus beside GTK's own start.
  void connect_session_bus();

  GtkLoop loop_;
  GtkSystem system_;
  std::unique_ptr<SecretStore> secret_store_;
  bool bus_asked_ = false;
  GDBusConnection* session_bus_ = nullptr;
};

// The WebKit view behind a view made by this backend (for the engine
// tests, which act on the engine directly); null for any other view.
struct _WebKitWebView* engine_view_of(View& view);

}  // namespace vesk::gtk
