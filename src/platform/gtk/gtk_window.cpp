// The one top-level window: a header bar in the look's colours and the host
// widget that holds the views.
#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/host_widget.h"
#include "platform/gtk/window_placement.h"
#include "settings/i18n/linux_texts.h"
#include "util/embedded.h"

namespace vesk::gtk {

namespace {

std::string css_colour(Rgb c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

// A change of the theme's variant makes GTK load its style sheet again
// (some 7 ms): it is set only when the look's darkness changes, not at every
// step of a colour drag.
void prefer_dark(bool dark) {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean now = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &now, nullptr);
  if (static_cast<bool>(now) != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

// The two window icons are compiled in; GTK finds icons by name, so they are
// put once into a folder of the user's cache that the icon theme searches.
void install_icons() {
  static bool done = false;
  if (done) return;
  done = true;
  std::filesystem::path dir = std::filesystem::path(g_get_user_cache_dir()) / "vesk" / "icons";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const char* name : {"vesk-dark", "vesk-light"}) {
    std::string_view png = embedded(std::string("icons/") + name + ".png");
    auto file = dir / (std::string(name) + ".png");
    if (png.empty() || std::filesystem::file_size(file, ec) == png.size()) continue;
    std::ofstream(file, std::ios::binary).write(png.data(), static_cast<std::streamsize>(png.size()));
  }
  gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(gdk_display_get_default()),
                                 dir.c_str());
}

class GtkWindowImpl final : public Window {
 public:
  GtkWindowImpl(GtkPlatform& platform, const WindowSpec& options) : platform_(platform) {
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window_, options.title.c_str());
    gtk_window_set_default_size(window_, static_cast<int>(options.size.w), static_cast<int>(options.size.h));
    if (options.centred) centre_when_shown(window_);
    header_ = gtk_header_bar_new();
    gtk_window_set_titlebar(window_, header_);
    css_ = gtk_css_provider_new();
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css_),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    GtkPlatform* p = &platform_;
    host_ = host_widget_new([p](int, int) { p->post(LoopEvent::Resized); });
    gtk_widget_set_size_request(host_, static_cast<int>(options.min_size.w),
                                static_cast<int>(options.min_size.h));
    gtk_window_set_child(window_, host_);
    platform_.host = host_;
    static_cast<GtkSystem&>(platform_.system()).parent = window_;
    apply_look(options.dark, options.frame, options.caption_text);

    g_signal_connect(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
      static_cast<GtkWindowImpl*>(self)->platform_.post(LoopEvent::CloseRequested);
      return TRUE;  // the core hides the window and ends the process itself
    }), this);
    g_signal_connect(window_, "notify::is-active", G_CALLBACK(+[](GObject* w, GParamSpec*, gpointer self) {
      static_cast<GtkWindowImpl*>(self)->platform_.post(gtk_window_is_active(GTK_WINDOW(w)) ? LoopEvent::FocusGained
                                                                                          : LoopEvent::FocusLost);
    }), this);
    g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
      static_cast<GtkWindowImpl*>(self)->platform_.post(LoopEvent::ScaleChanged);
    }), this);
    g_signal_connect(window_, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer self) {
      GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(w));
      g_signal_connect(surface, "notify::state", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer s) {
        static_cast<GtkWindowImpl*>(s)->platform_.post(LoopEvent::MinimisedChanged);
      }), self);
    }), this);
    // Shown once the loop runs: the views created meanwhile have already
    // started their web processes, which then start up while the window is
    // being realised instead of after it.
    present_source_ = g_idle_add_full(G_PRIORITY_HIGH_IDLE, +[](gpointer self) -> gboolean {
      auto* w = static_cast<GtkWindowImpl*>(self);
      w->present_source_ = 0;
      w->before_first_show();
      gtk_window_present(w->window_);
      return G_SOURCE_REMOVE;
    }, this, nullptr);
  }

  ~GtkWindowImpl() override {
    drop_first_present();
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_style_context_remove_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css_));
    g_object_unref(css_);
    platform_.host = nullptr;
    static_cast<GtkSystem&>(platform_.system()).parent = nullptr;
    gtk_window_destroy(window_);
  }

  Size client_size() const override {
    Size s = host_size(host_);
    return s.w > 0 ? s : Size{1280, 820};
  }
  double scale() const override { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }
  bool minimised() const override {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
    return surface && GDK_IS_TOPLEVEL(surface) &&
           (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED);
  }
  bool active() const override { return gtk_window_is_active(window_); }
  void show() override {
    drop_first_present();
    before_first_show();
    gtk_widget_set_visible(GTK_WIDGET(window_), TRUE);
  }
  void hide() override {
    drop_first_present();
    gtk_widget_set_visible(GTK_WIDGET(window_), FALSE);
  }
  void present() override {
    drop_first_present();
    before_first_show();
    gtk_widget_set_visible(GTK_WIDGET(window_), TRUE);
    gtk_window_unminimize(window_);
    gtk_window_present(window_);
  }
  void set_fullscreen(bool on) override {
    if (on) gtk_window_fullscreen(window_);
    else gtk_window_unfullscreen(window_);
  }
  void set_title(const std::string& title) override { gtk_window_set_title(window_, title.c_str()); }

  void apply_look(bool dark, Rgb frame, Rgb caption) override {
    dark_ = dark;
    if (shown_) prefer_dark(dark);
    gtk_window_set_icon_name(window_, dark ? "vesk-dark" : "vesk-light");
    std::string f = css_colour(frame), t = css_colour(caption);
    std::string css = "headerbar { background: " + f + "; color: " + t +
                      "; box-shadow: none; border: none; min-height: 30px; }"
                      " headerbar * { color: " + t + "; }"
                      " window { background: " + f + "; }";
    gtk_css_provider_load_from_data(css_, css.c_str(), -1);
  }
  // Neither X11 nor Wayland lets a window refuse to be captured: any client
  // may read the screen under X11, and a Wayland compositor decides alone
  // what it shares. Only "visible" holds.
  bool exclude_from_capture(bool on) override { return !on; }
  bool can_exclude_from_capture() const override { return false; }

 private:
  GtkPlatform& platform_;
  // An explicit show, hide or present before the loop runs replaces the
  // first one.
  void drop_first_present() {
    if (present_source_) g_source_remove(present_source_);
    present_source_ = 0;
  }

  // What is read or loaded only for a window on the screen waits for its
  // first showing, which comes once the first page's process is starting:
  // the icon theme, and GTK's style sheet again in the look's variant.
  void before_first_show() {
    if (shown_) return;
    shown_ = true;
    install_icons();
    prefer_dark(dark_);
  }

  GtkWindow* window_;
  bool shown_ = false;
  bool dark_ = false;
  guint present_source_ = 0;
  GtkWidget* header_;
  GtkWidget* host_;
  GtkCssProvider* css_;
};

}  // namespace

Result<std::unique_ptr<Window>> GtkPlatform::create_window(const WindowSpec& options) {
  // gtk_init would end the process without a display; the check lets the
  // core report it.
  connect_session_bus();
  if (!gtk_is_initialized() && !gtk_init_check()) return fail(std::string(linux_texts::kNoDisplay));
  if (!gdk_display_get_default()) return fail(std::string(linux_texts::kNoDisplay));
  return std::make_unique<GtkWindowImpl>(*this, options);
}

}  // namespace vesk::gtk
