/*
 * Turns an extension's create call into a GNotification sent through the program's default
 * GApplication, and leads clicks back to one handler shared by the whole process. The string
 * "extension/id" is both the desktop id and the click target, so withdrawing and clicking name the
 * same notification. The set of shown ids gains an id after sending and loses it in clear; the
 * limit, the listing and the destructor's withdrawals rest on it. A click that comes before a
 * handler is set is dropped.
 */
#include "platform/gtk/gtk_ext_notifications.h"

#include <gio/gio.h>

#include "extensions/manifest.h"
#include "extensions/ext_files.h"
#include "platform/extension_host.h"
#include "platform/gtk/gobject_ptr.h"

namespace vesk::gtk {

namespace {

constexpr const char* kAppId = "org.vesk.Vesk";
constexpr const char* kClickAction = "extension-notification";
constexpr std::size_t kMaxIds = 200;

// Static because the click action's callback has no object to ask: on_click writes it and that
// callback reads it.
std::function<void(const std::string&, const std::string&)>& click_handler() {
  static std::function<void(const std::string&, const std::string&)> handler;
  return handler;
}

// The program's application, made the first time a notification needs one
// (the browser runs without one otherwise), with the action clicks call.
GApplication* application() {
  GApplication* app = g_application_get_default();
  if (!app) {
    // Non-unique, so registering does not hand over to another running process with the same id.
    app = g_application_new(kAppId, G_APPLICATION_NON_UNIQUE);
    if (!g_application_register(app, nullptr, nullptr)) {
      g_object_unref(app);
      return nullptr;
    }
    g_application_set_default(app);  // kept for the rest of the run
  }
  if (!g_action_map_lookup_action(G_ACTION_MAP(app), kClickAction)) {
    GSimpleAction* a = g_simple_action_new(kClickAction, G_VARIANT_TYPE_STRING);
    g_signal_connect(a, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* v, gpointer) {
      std::string target = g_variant_get_string(v, nullptr);
      // Split at the first slash: "abc/x/y" gives "abc" and "x/y", so a notification id may hold
      // slashes but an extension id may not.
      auto slash = target.find('/');
      if (slash != std::string::npos && click_handler())
        click_handler()(target.substr(0, slash), target.substr(slash + 1));
    }), nullptr);
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(a));
    g_object_unref(a);
  }
  return app;
}

std::string desktop_id(const std::string& extension, const std::string& id) { return extension + "/" + id; }

}  // namespace

std::string notification_text(const std::string& text, std::size_t max_chars, bool body) {
  std::string cut = text;
  // The limit counts characters, not bytes: with 200, a text of 250 "é" keeps 200 of them in 400
  // bytes. The validity check comes first because the offset functions need valid UTF-8.
  if (g_utf8_validate(cut.c_str(), -1, nullptr) && g_utf8_strlen(cut.c_str(), -1) > glong(max_chars)) {
    const char* end = g_utf8_offset_to_pointer(cut.c_str(), glong(max_chars));
    cut.resize(std::size_t(end - cut.c_str()));
  }
  char* valid = g_utf8_make_valid(cut.c_str(), -1);
  std::string out = valid;
  g_free(valid);
  if (!body) return out;
  // Escaped after the cut, so no escape sequence is split; the result may be longer than
  // max_chars.
  char* escaped = g_markup_escape_text(out.c_str(), -1);
  out = escaped;
  g_free(escaped);
  return out;
}

void ExtNotifications::on_click(std::function<void(const std::string&, const std::string&)> handler) {
  click_handler() = std::move(handler);
}

ExtNotifications::~ExtNotifications() {
  GApplication* app = g_application_get_default();
  if (!app) return;
  for (const std::string& id : shown_) g_application_withdraw_notification(app, desktop_id(extension_, id).c_str());
}

Result<std::string> ExtNotifications::create(const Json& id_arg, const Json& options) {
  if (!options.is_object()) return fail("The notification's options must be an object.");
  std::string title = text_of(options, "title"), message = text_of(options, "message");
  if (title.empty() && message.empty()) return fail("Some of the required properties are missing: title and message.");
  std::string id = id_arg.is_string() && !id_arg.get<std::string>().empty() ? id_arg.get<std::string>()
                                                                          : "vesk-" + std::to_string(next_++);
  if (id.size() > 500) return fail("The notification id is too long.");
  // An id already shown replaces its notification, so it passes even at the limit.
  if (!shown_.contains(id) && shown_.size() >= kMaxIds) return fail("Too many notifications.");
  GApplication* app = application();
  if (!app) return fail("Desktop notifications are not available.");
  GObjectPtr<GNotification> n(g_notification_new(notification_text(title, 200, false).c_str()));
  g_notification_set_body(n.get(), notification_text(message, 1000, true).c_str());
  // Its icon: one of its own files ("icon.png" or its own address), nothing else.
  std::string icon = text_of(options, "iconUrl");
  std::string own = extension_page_url(extension_, "");
  // Its own address is cut down to a path in its folder; what still holds "://" is passed over and
  // the notification goes out without an icon.
  if (icon.starts_with(own)) icon.erase(0, own.size());
  if (!icon.empty() && icon.find("://") == std::string::npos)
    if (auto file = resolve_extension_file(folder_, icon)) {
      GObjectPtr<GFile> f(g_file_new_for_path(file->c_str()));
      GObjectPtr<GIcon> gi(g_file_icon_new(f.get()));
      g_notification_set_icon(n.get(), gi.get());
    }
  std::string target = desktop_id(extension_, id);
  // The "app." prefix names the application's action map, and "s" must match the string type the
  // action was made with in application().
  g_notification_set_default_action_and_target(n.get(), (std::string("app.") + kClickAction).c_str(), "s",
                                               target.c_str());
  g_application_send_notification(app, target.c_str(), n.get());
  shown_.insert(id);
  return id;
}

bool ExtNotifications::clear(const std::string& id) {
  // An id not shown here, or already cleared, gives false and withdraws nothing.
  if (!shown_.erase(id)) return false;
  if (GApplication* app = g_application_get_default())
    g_application_withdraw_notification(app, desktop_id(extension_, id).c_str());
  return true;
}

Json ExtNotifications::all() const {
  Json out = Json::object();
  for (const std::string& id : shown_) out[id] = true;
  return out;
}

}  // namespace vesk::gtk
