// Web views on WebKitGTK 6.0: one web context with the program's scheme, a
// persistent network session in the profile folder and one shared ephemeral
// session for private views.
#include <webkit/webkit.h>

#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_downloads.h"
#include "platform/gtk/gtk_extensions.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/host_widget.h"
#include "platform/gtk/media_server.h"
#include "platform/gtk/scheme_answer.h"
#include "platform/gtk/scheme_urls.h"
#include "platform/gtk/shell_process.h"
#include "platform/gtk/site_data.h"
#include "platform/gtk/user_scripts.h"

namespace vesk::gtk {

namespace {

// window.<NAME>.<METHOD>(text) over the engine's message handler <HANDLER>,
// defined before the page's scripts run, frozen so that nothing running
// after it can replace it.
constexpr std::string_view kChannel = R"JS((function () {
  if (window.NAME) return;
  var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.HANDLER;
  if (!h) return;
  var post = h.postMessage.bind(h);
  var channel = {};
  channel.METHOD = function (text) { post(String(text)); };
  Object.defineProperty(window, "NAME", {
    value: Object.freeze(channel), writable: false, configurable: false, enumerable: false
  });
})();)JS";

std::string channel_script(std::string_view name, std::string_view method, std::string_view handler) {
  std::string out(kChannel);
  for (auto [key, value] : {std::pair{std::string_view("NAME"), name}, {"METHOD", method}, {"HANDLER", handler}})
    for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + value.size()))
      out.replace(at, key.size(), value);
  return out;
}

// The password manager's script world: the page's DOM, its own globals.
constexpr const char* kLoginWorld = "vesk-login";

GdkRGBA rgba_of(Rgb c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f}; }

// In every frame of every document, in the password manager's world.
void add_login_script(WebKitUserContentManager* ucm, const std::string& source) {
  add_user_script(ucm, source, {.world = kLoginWorld, .all_frames = true});
}

std::string uri_of(WebKitNavigationAction* action) {
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  const char* uri = req ? webkit_uri_request_get_uri(req) : nullptr;
  return uri ? uri : "";
}

bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  const char* value = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  if (!value) return false;
  while (*value == ' ' || *value == '\t') ++value;
  return g_ascii_strncasecmp(value, "attachment", 10) == 0;
}

// A link clicked with Ctrl or the middle button.
bool asks_new_tab(WebKitNavigationAction* a) {
  if (webkit_navigation_action_get_navigation_type(a) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return false;
  return webkit_navigation_action_get_mouse_button(a) == 2 ||
         (webkit_navigation_action_get_modifiers(a) & GDK_CONTROL_MASK) != 0;
}

// Ctrl+click and middle-click leave the new tab behind, unless Shift is
// held too; anything else (a script, target="_blank") comes to the front.
Opening opening_of(WebKitNavigationAction* a) {
  if (!asks_new_tab(a)) return Opening::Foreground;
  return (webkit_navigation_action_get_modifiers(a) & GDK_SHIFT_MASK) ? Opening::Foreground
                                                                      : Opening::Background;
}

// What went wrong, as the core names it; none for loads that did not fail
// (stopped, replaced by another, or turned into a download).
std::optional<LoadError> load_error_of(const GError* e) {
  if (!e) return LoadError::Other;
  if (g_error_matches(e, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
      g_error_matches(e, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(e, WEBKIT_MEDIA_ERROR, WEBKIT_MEDIA_ERROR_WILL_HANDLE_LOAD))
    return std::nullopt;
  if (e->domain == G_IO_ERROR) {
    switch (e->code) {
      case G_IO_ERROR_CONNECTION_REFUSED: return LoadError::Refused;
      case G_IO_ERROR_TIMED_OUT: return LoadError::TimedOut;
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE: return LoadError::NoConnection;
      case G_IO_ERROR_HOST_NOT_FOUND: return LoadError::UnknownHost;
      default: return LoadError::Other;
    }
  }
  if (e->domain == G_RESOLVER_ERROR)
    return e->code == G_RESOLVER_ERROR_TEMPORARY_FAILURE ? LoadError::NoConnection : LoadError::UnknownHost;
  if (g_error_matches(e, SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS)) return LoadError::TooManyRedirects;
  // WebKit stops redirect loops itself, before libsoup, with an error of no
  // domain: its fixed (untranslated) text is all that names it.
  const char* domain = g_quark_to_string(e->domain);
  if ((!domain || !*domain) && e->message && std::string_view(e->message).find("redirection") != std::string_view::npos)
    return LoadError::TooManyRedirects;
  if (g_error_matches(e, G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE)) return LoadError::Certificate;
  return LoadError::Other;
}

// The problem the page names when a certificate has several: the one the
// person can most easily act on or judge first.
CertProblem cert_problem_of(GTlsCertificateFlags f) {
  if (f & G_TLS_CERTIFICATE_EXPIRED) return CertProblem::Expired;
  if (f & G_TLS_CERTIFICATE_NOT_ACTIVATED) return CertProblem::NotYetValid;
  if (f & G_TLS_CERTIFICATE_BAD_IDENTITY) return CertProblem::WrongHost;
  if (f & G_TLS_CERTIFICATE_UNKNOWN_CA) return CertProblem::UnknownIssuer;
  return CertProblem::Other;
}

class GtkView final : public View {
 public:
  GtkView(GtkPlatform& platform, WebKitWebContext* context, WebKitNetworkSession* session,
          WebKitWebView* related, ViewSpec options, GtkExtensionHost* extensions)
      : platform_(platform), session_(session), kind_(options.kind), handlers_(std::move(options.handlers)) {
    ucm_ = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
    webkit_user_content_manager_register_script_message_handler(ucm_.get(), "ipc", nullptr);
    // window.ipc.postMessage(text) for every page.
    add_user_script(ucm_.get(), channel_script("ipc", "postMessage", "ipc"));
    if (!options.login_script.empty()) {
      webkit_user_content_manager_register_script_message_handler(ucm_.get(), "vesklogin", kLoginWorld);
      // window.veskLogin.post(text), in that world only: the handler exists nowhere else.
      add_login_script(ucm_.get(), channel_script("veskLogin", "post", "vesklogin"));
      add_login_script(ucm_.get(), options.login_script);
    }

    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(settings.get(), options.kind != ViewKind::Shell);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
    // The program's own pages are plain documents: drawn without the GL
    // compositor they cost a few MiB each instead of some forty (its
    // buffers live in RAM wherever GL is done in software). A start page
    // that goes to a site gets the engine's own choice back at its commit.
    engine_policy_ = webkit_settings_get_hardware_acceleration_policy(settings.get());
    software_ = options.own_page || options.kind != ViewKind::Content;
    if (software_)
      webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GObjectPtr<WebKitWebsitePolicies> policies(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));

    widget_ = related
        ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                  "user-content-manager", ucm_.get(), "settings", settings.get(),
                                  "website-policies", policies.get(), nullptr))
        : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                  "network-session", session, "user-content-manager", ucm_.get(),
                                  "settings", settings.get(), "website-policies", policies.get(),
                                  nullptr));
    g_object_ref_sink(widget_);
    web_ = WEBKIT_WEB_VIEW(widget_);
    GdkRGBA bg = rgba_of(options.background);
    webkit_web_view_set_background_color(web_, &bg);

    g_signal_connect(ucm_.get(), "script-message-received::ipc",
                     G_CALLBACK(on_script_message<&ViewHandlers::on_message>), this);
    g_signal_connect(ucm_.get(), "script-message-received::vesklogin",
                     G_CALLBACK(on_script_message<&ViewHandlers::on_login_message>), this);
    g_signal_connect(web_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(web_, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* a,
                                                    gpointer self) -> GtkWidget* {
      auto* v = static_cast<GtkView*>(self);
      if (v->handlers_.on_new_window) v->handlers_.on_new_window(to_core_url(uri_of(a)), opening_of(a));
      return nullptr;
    }), this);
    g_signal_connect(web_, "notify::title", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
      auto* v = static_cast<GtkView*>(self);
      const char* t = webkit_web_view_get_title(v->web_);
      if (v->handlers_.on_title) v->handlers_.on_title(t ? t : "");
    }), this);
    g_signal_connect(web_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer self) {
      auto* v = static_cast<GtkView*>(self);
      if (v->handlers_.on_load) {
        if (e == WEBKIT_LOAD_STARTED) v->handlers_.on_load(true, v->url());
        if (e == WEBKIT_LOAD_FINISHED) v->handlers_.on_load(false, v->url());
      }
      if (e == WEBKIT_LOAD_COMMITTED) v->committed();
      if (e == WEBKIT_LOAD_COMMITTED || e == WEBKIT_LOAD_FINISHED) v->report_state();
    }), this);
    g_signal_connect(webkit_web_view_get_back_forward_list(web_), "changed",
                     G_CALLBACK(+[](WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer self) {
                       static_cast<GtkView*>(self)->report_state();
                     }), this);
    WebKitFindController* finder = webkit_web_view_get_find_controller(web_);
    g_signal_connect(finder, "counted-matches", G_CALLBACK(+[](WebKitFindController*, guint n, gpointer self) {
      auto* v = static_cast<GtkView*>(self);
      if (v->handlers_.on_find) v->handlers_.on_find(n);
    }), this);
    g_signal_connect(web_, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(web_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), this);
    g_signal_connect(web_, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
      auto* v = static_cast<GtkView*>(self);
      if (v->handlers_.on_process_gone) v->handlers_.on_process_gone();
    }), this);
    g_signal_connect(web_, "enter-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer self) -> gboolean {
      auto* v = static_cast<GtkView*>(self);
      if (v->handlers_.on_fullscreen) v->handlers_.on_fullscreen(true);
      return TRUE;  // the core decides what the window does
    }), this);
    g_signal_connect(web_, "leave-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer self) -> gboolean {
      auto* v = static_cast<GtkView*>(self);
      if (v->handlers_.on_fullscreen) v->handlers_.on_fullscreen(false);
      return TRUE;
    }), this);

    // Extensions: their API in their own pages, their content scripts in
    // pages (not in private ones).
    if (extensions && !options.extension.empty()) extensions->attach_page(options.extension, web_, ucm_.get());
    else if (extensions && options.kind == ViewKind::Content && !options.private_mode) {
      extensions->attach_content(web_, ucm_.get());
      g_signal_connect(web_, "context-menu", G_CALLBACK(+[](WebKitWebView* v, WebKitContextMenu* menu,
                                                            WebKitHitTestResult* hit, gpointer self) -> gboolean {
        if (auto* host = static_cast<GtkView*>(self)->extensions_) host->add_menu_items(v, menu, hit);
        return FALSE;
      }), this);
    }
    if (extensions) extensions_ = extensions;
    // After the extension's API: a popup's own script completes it.
    if (!options.init_script.empty()) add_user_script(ucm_.get(), options.init_script);

    gtk_widget_set_visible(widget_, options.visible);
    rect_ = options.bounds;
    if (platform_.host) host_place(platform_.host, widget_, rect_);
  }

  ~GtkView() override {
    if (on_destroy) on_destroy();
    if (extensions_) extensions_->detach(web_);
    g_signal_handlers_disconnect_by_data(ucm_.get(), this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(web_), this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(web_), this);
    g_signal_handlers_disconnect_by_data(web_, this);
    if (gtk_widget_get_parent(widget_)) gtk_widget_unparent(widget_);
    webkit_web_view_try_close(web_);
    g_object_unref(widget_);
  }

  void load_url(const std::string& url) override {
    ShellProcessStart start(kind_);
    webkit_web_view_load_uri(web_, to_engine_url(url).c_str());
  }
  void load_html(const std::string& html, const std::string& base) override {
    ShellProcessStart start(kind_);
    webkit_web_view_load_html(web_, html.c_str(), to_engine_url(base).c_str());
  }
  void set_bounds(const Rect& r) override {
    rect_ = r;
    if (platform_.host) host_place(platform_.host, widget_, r);
  }
  Rect bounds() const override { return rect_; }
  void set_visible(bool on) override {
    if (on && platform_.host && gtk_widget_get_parent(widget_) == platform_.host)
      gtk_widget_insert_before(widget_, platform_.host, nullptr);  // last child: drawn on top
    gtk_widget_set_visible(widget_, on);
  }
  void set_visible_behind() override {
    if (platform_.host && gtk_widget_get_parent(widget_) == platform_.host)
      gtk_widget_insert_after(widget_, platform_.host, nullptr);  // first child: drawn first
    gtk_widget_set_visible(widget_, TRUE);
  }
  void set_background(Rgb c) override {
    GdkRGBA bg = rgba_of(c);
    webkit_web_view_set_background_color(web_, &bg);
  }
  void eval(const std::string& script) override {
    webkit_web_view_evaluate_javascript(web_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }
  void eval_login(const std::string& script) override {
    webkit_web_view_evaluate_javascript(web_, script.c_str(), -1, kLoginWorld, nullptr, nullptr,
                                        nullptr, nullptr);
  }
  std::string url() const override {
    const char* u = webkit_web_view_get_uri(web_);
    return u ? to_core_url(u) : "";
  }
  void focus() override { gtk_widget_grab_focus(widget_); }
  void clear_browser_cache() override {
    WebKitWebsiteDataManager* m = webkit_network_session_get_website_data_manager(session_);
    webkit_website_data_manager_clear(
        m, static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE),
        0, nullptr, nullptr, nullptr);
  }
  // WebKit already throttles hidden views; there is no separate target.
  void set_memory_low(bool) override {}
  void show_error_page(const std::string& html, const std::string& url) override {
    std::string engine = to_engine_url(url);
    webkit_web_view_load_alternate_html(web_, html.c_str(), engine.c_str(), engine.c_str());
  }
  void allow_certificate(const std::string& url) override {
    if (!failed_certificate_ || to_core_url(failed_tls_url_) != url) return;
    webkit_network_session_allow_tls_certificate_for_host(session_, failed_certificate_.get(),
                                                          failed_tls_host_.c_str());
    failed_certificate_ = {};
    webkit_web_view_load_uri(web_, failed_tls_url_.c_str());
  }

  void go_back() override { webkit_web_view_go_back(web_); }
  void go_forward() override { webkit_web_view_go_forward(web_); }
  void reload() override {
    ShellProcessStart start(kind_);
    webkit_web_view_reload(web_);
  }
  void stop() override { webkit_web_view_stop_loading(web_); }
  void toggle_devtools() override {
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(web_);
    if (webkit_web_inspector_get_web_view(inspector)) {
      webkit_web_inspector_close(inspector);
      return;
    }
    webkit_web_inspector_show(inspector);
    webkit_web_inspector_detach(inspector);
  }
  void find(const std::string& text, int step) override {
    WebKitFindController* finder = webkit_web_view_get_find_controller(web_);
    if (text.empty()) {
      find_finish();
      if (handlers_.on_find) handlers_.on_find(0);
      return;
    }
    constexpr guint kMaxCount = 1000;
    auto options = static_cast<guint32>(WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND);
    if (text != find_text_) {
      find_text_ = text;
      if (step < 0) options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
      webkit_find_controller_search(finder, text.c_str(), options, kMaxCount);
      webkit_find_controller_count_matches(finder, text.c_str(), options, kMaxCount);
    } else if (step > 0) {
      webkit_find_controller_search_next(finder);
    } else if (step < 0) {
      webkit_find_controller_search_previous(finder);
    } else {
      webkit_find_controller_count_matches(finder, text.c_str(), options, kMaxCount);
    }
  }
  void find_finish() override {
    find_text_.clear();
    webkit_find_controller_search_finish(webkit_web_view_get_find_controller(web_));
  }
  void set_zoom(double level) override { webkit_web_view_set_zoom_level(web_, level); }
  void print() override {
    // The dialog runs a loop of its own until it closes: it is opened from
    // the main loop, never from inside the handler that asked for it.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer w) -> gboolean {
      auto* web = static_cast<WebKitWebView*>(w);
      GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(web));
      GObjectPtr<WebKitPrintOperation> op(webkit_print_operation_new(web));
      webkit_print_operation_run_dialog(op.get(), GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr);
      return G_SOURCE_REMOVE;
    }, g_object_ref(web_), g_object_unref);
  }
  std::string session_state() const override {
    WebKitWebViewSessionState* state = webkit_web_view_get_session_state(web_);
    GBytes* bytes = webkit_web_view_session_state_serialize(state);
    webkit_web_view_session_state_unref(state);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string out(data ? data : "", data ? size : 0);
    g_bytes_unref(bytes);
    return out;
  }
  bool restore_session_state(const std::string& saved) override {
    GBytes* bytes = g_bytes_new(saved.data(), saved.size());
    WebKitWebViewSessionState* state = webkit_web_view_session_state_new(bytes);
    g_bytes_unref(bytes);
    if (!state) return false;
    webkit_web_view_restore_session_state(web_, state);
    webkit_web_view_session_state_unref(state);
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(web_);
    WebKitBackForwardListItem* item = webkit_back_forward_list_get_current_item(list);
    if (!item) return false;
    webkit_web_view_go_to_back_forward_list_item(web_, item);
    return true;
  }

  void committed() {
    if (software_ && kind_ == ViewKind::Content && !shows_own_page()) {
      software_ = false;
      webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(web_), engine_policy_);
    }
    if (handlers_.on_committed) handlers_.on_committed(url());
  }

  void report_state() {
    if (!handlers_.on_page_state) return;
    PageState st;
    st.can_go_back = webkit_web_view_can_go_back(web_);
    st.can_go_forward = webkit_web_view_can_go_forward(web_);
    GTlsCertificate* cert = nullptr;
    GTlsCertificateFlags errors{};
    st.secure = webkit_web_view_get_tls_info(web_, &cert, &errors) && errors == 0;
    handlers_.on_page_state(st);
  }

  WebKitWebView* web_view() const { return web_; }
  std::function<void()> on_destroy;

 private:
  // A message handler's text, to the core's handler of that channel.
  template <std::function<void(std::string)> ViewHandlers::*handler>
  static void on_script_message(WebKitUserContentManager*, JSCValue* value, gpointer self) {
    auto& to = static_cast<GtkView*>(self)->handlers_.*handler;
    if (!to) return;
    char* text = jsc_value_to_string(value);
    to(text ? text : "");
    g_free(text);
  }

  static gboolean on_decide_policy(WebKitWebView* web, WebKitPolicyDecision* d,
                                   WebKitPolicyDecisionType type, gpointer self) {
    auto* v = static_cast<GtkView*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
      return v->decide_response(d, WEBKIT_RESPONSE_POLICY_DECISION(d));
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(d);
    std::string uri = uri_of(webkit_navigation_policy_decision_get_navigation_action(nav));
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(d);
      if (v->handlers_.on_new_window) v->handlers_.on_new_window(to_core_url(uri), opening_of(action));
      return TRUE;
    }
    // Ctrl+click and middle-click on a link ask for a new tab; the engine
    // would load it in this one.
    if (v->kind_ == ViewKind::Content && asks_new_tab(action)) {
      webkit_policy_decision_ignore(d);
      if (v->handlers_.on_new_window) v->handlers_.on_new_window(to_core_url(uri), opening_of(action));
      return TRUE;
    }
    // The engine cannot serve http://vesk.localhost itself: send it to the
    // program's scheme instead. Only the program's own pages may lead the
    // view there; a web page (or any frame in it) asking for one gets
    // nothing, and never replaces the tab.
    std::string engine = to_engine_url(uri);
    if (engine != uri) {
      webkit_policy_decision_ignore(d);
      if (v->shows_own_page()) webkit_web_view_load_uri(web, engine.c_str());
      return TRUE;
    }
    // WebKit does not say which frame a navigation is for. Web content is
    // judged when its answer arrives, where the top document can be told
    // from frames. The program's own views show only its own pages, frames
    // included, so their rules hold for every frame before anything is
    // fetched.
    if (v->kind_ == ViewKind::Content) {
      webkit_policy_decision_use(d);
      return TRUE;
    }
    bool allow = !v->handlers_.on_navigation || v->handlers_.on_navigation(to_core_url(uri));
    if (allow) webkit_policy_decision_use(d);
    else webkit_policy_decision_ignore(d);
    return TRUE;
  }

  gboolean decide_response(WebKitPolicyDecision* d, WebKitResponsePolicyDecision* r) {
    // Frames: the engine's own handling (shown, or downloaded when they
    // are attachments).
    if (!webkit_response_policy_decision_is_main_frame_main_resource(r)) return FALSE;
    if (kind_ == ViewKind::Content && handlers_.on_navigation) {
      WebKitURIRequest* req = webkit_response_policy_decision_get_request(r);
      const char* uri = req ? webkit_uri_request_get_uri(req) : nullptr;
      if (!handlers_.on_navigation(to_core_url(uri ? uri : ""))) {
        webkit_policy_decision_ignore(d);
        return TRUE;
      }
    }
    // A file the engine cannot show, or one the site sends as a file to
    // keep, becomes a download instead of an empty page.
    if (is_attachment(webkit_response_policy_decision_get_response(r)) ||
        !webkit_response_policy_decision_is_mime_type_supported(r)) {
      webkit_policy_decision_download(d);
      return TRUE;
    }
    webkit_policy_decision_use(d);
    return TRUE;
  }

  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                                 gpointer self) {
    auto* v = static_cast<GtkView*>(self);
    std::optional<LoadError> kind = load_error_of(error);
    if (!kind || !v->handlers_.on_load_failed) return FALSE;
    v->handlers_.on_load_failed({to_core_url(uri ? uri : ""), *kind, CertProblem::None});
    return TRUE;  // the core shows its own page
  }

  static gboolean on_tls_failed(WebKitWebView*, const char* uri, GTlsCertificate* certificate,
                                GTlsCertificateFlags errors, gpointer self) {
    auto* v = static_cast<GtkView*>(self);
    if (!v->handlers_.on_load_failed || !uri) return FALSE;
    // Kept for the person's "continue anyway": exactly this certificate,
    // for exactly this host.
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    const char* host = parsed ? g_uri_get_host(parsed) : nullptr;
    v->failed_tls_host_ = host ? host : "";
    if (parsed) g_uri_unref(parsed);
    v->failed_tls_url_ = uri;
    v->failed_certificate_ = GObjectPtr<GTlsCertificate>::ref(certificate);
    v->handlers_.on_load_failed({to_core_url(uri), LoadError::Certificate, cert_problem_of(errors)});
    return TRUE;
  }

  bool shows_own_page() const {
    const char* u = webkit_web_view_get_uri(web_);
    return !u || !*u || std::string_view(u) == "about:blank" || to_core_url(u) != u;
  }

  GtkPlatform& platform_;
  WebKitNetworkSession* session_;
  std::string find_text_;
  WebKitHardwareAccelerationPolicy engine_policy_{};
  bool software_ = false;
  ViewKind kind_;
  ViewHandlers handlers_;
  GObjectPtr<WebKitUserContentManager> ucm_;
  GtkExtensionHost* extensions_ = nullptr;
  GtkWidget* widget_ = nullptr;
  WebKitWebView* web_ = nullptr;
  Rect rect_;
  // The last certificate fault of the top document.
  GObjectPtr<GTlsCertificate> failed_certificate_;
  std::string failed_tls_url_, failed_tls_host_;
};

void answer_scheme_request(WebKitURISchemeRequest* request, const SchemeHandler& serve) {
  SchemeRequest req;
  req.url = to_core_url(webkit_uri_scheme_request_get_uri(request));
  const char* path = webkit_uri_scheme_request_get_path(request);
  req.path = path && *path ? path : "/";
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers) {
    soup_message_headers_foreach(headers, [](const char* name, const char* value, gpointer out) {
      static_cast<SchemeRequest*>(out)->headers.emplace_back(name, value);
    }, &req);
  }
  // Only the program's own host is served under the scheme.
  SchemeResponse res = req.url.starts_with("http://vesk.localhost/") ? serve(req) : SchemeResponse{};

  finish_scheme_request(request, res.status, res.headers, res.body);
}

class GtkWebContext final : public WebContext {
 public:
  GtkWebContext(GtkPlatform& platform, const std::filesystem::path& web_dir, SchemeHandler serve)
      : platform_(platform), serve_(std::move(serve)), media_(serve_) {
    context_ = GObjectPtr<WebKitWebContext>(webkit_web_context_new());
    std::string scheme(kEngineScheme);
    webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(),
        [](WebKitURISchemeRequest* r, gpointer self) {
          answer_scheme_request(r, static_cast<GtkWebContext*>(self)->serve_);
        }, this, nullptr);
    WebKitSecurityManager* sm = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(sm, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, scheme.c_str());
    // Not registered as "local": WebKit refuses fetch() on local schemes, and
    // the start page and the panel fetch their own files.

    std::string data = (web_dir / "data").string(), cache = (web_dir / "cache").string();
    session_ = GObjectPtr<WebKitNetworkSession>(webkit_network_session_new(data.c_str(), cache.c_str()));
    downloads_.watch(session_.get());
    // The engine keeps cookies in memory unless told otherwise: without a
    // file, every restart would sign the person out of every site. Private
    // views use the ephemeral session, which never writes them.
    std::string cookies = (web_dir / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session_.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    site_data_.emplace(session_.get());
    extensions_ = std::make_unique<GtkExtensionHost>(
        context_.get(), [this](ViewSpec options) { return create_view(std::move(options)); },
        web_dir / "filtres-extensions");
    extensions_->set_cookies(webkit_network_session_get_cookie_manager(session_.get()));
  }

  std::string media_base_url() const override { return media_.base_url(); }
  void set_download_handlers(DownloadHandlers handlers) override { downloads_.set_handlers(std::move(handlers)); }
  // WebKitGTK has no reputation service for downloads.
  bool has_reputation_check() const override { return false; }
  void set_reputation_check(bool) override {}
  void list_site_data(std::function<void(std::optional<std::vector<std::string>>)> done) override {
    site_data_->list(std::move(done));
  }
  void remove_site_data(const std::vector<std::string>& names, std::function<void(bool ok)> done) override {
    site_data_->remove(names, std::move(done));
  }
  ExtensionHost& extensions() override { return *extensions_; }

  Result<std::unique_ptr<View>> create_view(ViewSpec options) override {
    // Private views share one ephemeral session while any of them is open;
    // once the last one has closed, the next starts with a new, empty one,
    // so nothing from closed private tabs is left.
    if (options.private_mode && private_views_ == 0) {
      ephemeral_ = GObjectPtr<WebKitNetworkSession>(webkit_network_session_new_ephemeral());
      downloads_.watch(ephemeral_.get());
    }
    WebKitNetworkSession* session = options.private_mode ? ephemeral_.get() : session_.get();
    // The program's own views (bar, side, panel) share one web process;
    // web content always gets processes of its own.
    bool shell = in_shell_process(options.kind);
    bool private_view = options.private_mode;
    // Start pages share one process of their own too, apart from the
    // shell's; a start page that goes to a site moves to a new process
    // (the engine swaps processes on navigations between sites).
    bool start_page = options.kind == ViewKind::Content && options.own_page && !private_view;
    std::vector<GtkView*>* group = shell ? &shell_views_ : start_page ? &start_views_ : nullptr;
    WebKitWebView* related = group && !group->empty() ? group->front()->web_view() : nullptr;
    auto view = std::make_unique<GtkView>(platform_, context_.get(), session, related, std::move(options),
                                          extensions_.get());
    if (group) {
      GtkView* raw = view.get();
      group->push_back(raw);
      view->on_destroy = [group, raw] { std::erase(*group, raw); };
    } else if (private_view) {
      ++private_views_;
      view->on_destroy = [this] { --private_views_; };
    }
    return view;
  }

 private:
  GtkPlatform& platform_;
  SchemeHandler serve_;
  MediaServer media_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitNetworkSession> session_, ephemeral_;
  // Goes before the session it asks.
  std::optional<SiteData> site_data_;
  std::vector<GtkView*> shell_views_, start_views_;
  int private_views_ = 0;
  // Last: its sessions' handlers go before the sessions.
  DownloadWatch downloads_;
  // Goes first: its background views go before the context and sessions.
  std::unique_ptr<GtkExtensionHost> extensions_;
};

}  // namespace

WebKitWebView* engine_view_of(View& view) {
  auto* v = dynamic_cast<GtkView*>(&view);
  return v ? v->web_view() : nullptr;
}

Result<std::unique_ptr<WebContext>> GtkPlatform::create_web_context(
    const std::filesystem::path& web_dir, SchemeHandler serve) {
  return std::make_unique<GtkWebContext>(*this, web_dir, std::move(serve));
}

}  // namespace vesk::gtk
