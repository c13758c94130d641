// The extension API beyond messages and storage.local: start-up events,
// runtime.openOptionsPage, alarms, notifications and permissions. Every
// call here has already been checked against the caller's extension and
// its manifest's permissions.
#include <system_error>
#include <utility>

#include "extensions/api_permissions.h"
#include "extensions/install_record.h"
#include "extensions/installed.h"
#include "extensions/manifest.h"
#include "platform/gtk/gtk_ext_parts.h"

namespace vesk::gtk {

using namespace ext_detail;

namespace {

// A value of the wrong type counts as missing, so a broken options_ui still lets options_page
// decide. contains() comes first because operator[] on a const Json needs the key to exist.
bool has_options_page(const Json& manifest) {
  if (manifest.contains("options_ui") && manifest["options_ui"].is_object() &&
      manifest["options_ui"].value("page", Json()).is_string())
    return true;
  return manifest.value("options_page", Json()).is_string();
}

}  // namespace

// May stay unset: runtime.openOptionsPage then answers without opening anything.
void GtkExtensionHost::set_open_options(std::function<void(const std::string& id)> open) {
  open_options_ = std::move(open);
}

// What the background hears when it first runs: decided when the extension
// is added (the record then says this version), fired when it starts.
void GtkExtensionHost::prepare_start(Extension& e) {
  // Set before the early return below, since start_alarms() passes it on to ExtAlarms with or
  // without a storage file.
  e.packed = !is_local_extension(e.load.dir);
  bool first = started_.insert(e.load.id).second;
  if (e.load.storage_file.empty()) return;
  std::string version = text_member(e.manifest, "version").value_or("");
  fs::path record = extension_side_file(e.load.storage_file, "install");
  // Read before the record is overwritten below: with 1.0 recorded and 1.1 in the manifest,
  // start_event() gets both, and then 1.1 is written. An unchanged version leaves the file alone.
  auto recorded = read_install_record(record);
  StartEvent start = start_event(recorded, version, first);
  e.start_event = start_event_call(start);
  if (!recorded || *recorded != version) (void)write_install_record(record, version);
  // A new install or version starts without the alarms and menu items of
  // the one before, as in Chrome: its runtime.onInstalled makes them again.
  std::error_code ec;
  // This has to come before start_alarms(), because the ExtAlarms constructor reads the alarms
  // file back.
  if (start.kind == StartKind::Install || start.kind == StartKind::Update)
    for (const char* side : {"alarms", "menus"}) fs::remove(extension_side_file(e.load.storage_file, side), ec);
}

// The callback keeps the id and looks the extension up again when an alarm rings, as it may have
// left extensions_ by then. An alarm already overdue rings from the main loop, not inside this
// call.
void GtkExtensionHost::start_alarms(Extension& e) {
  std::string id = e.load.id;
  fs::path file = e.load.storage_file.empty() ? fs::path() : extension_side_file(e.load.storage_file, "alarms");
  e.alarms = std::make_unique<ExtAlarms>(e.packed, file, [this, id](const Json& alarm) {
    auto it = extensions_.find(id);
    if (it != extensions_.end()) fire_event(*it->second, "alarms.onAlarm", Json::array({alarm}));
  });
}

// Only the extension's own pages hear events: an attached view with another page_of, or an empty
// one, is skipped.
void GtkExtensionHost::fire_event(Extension& e, const std::string& name, const Json& args) {
  std::string script = receive_script({{"kind", "event"}, {"name", name}, {"args", args}});
  wake_background(e.load.id);
  for (auto& a : attached_)
    if (a->page_of == e.load.id) deliver(*a, "", script);
}

// Returns true when the call was taken here, refusals included, and false with reply_to untouched
// when the method belongs to none of the families below. Both lambdas return true so that a branch
// can reply and leave in one statement.
bool GtkExtensionHost::more_call(Extension& e, Link& from, const std::string& method, const Json& args,
                                 JSCContext* ctx, WebKitScriptMessageReply* reply_to) {
  auto refuse = [&](const std::string& message) {
    webkit_script_message_reply_return_error_message(reply_to, message.c_str());
    return true;
  };
  auto answer = [&](const Json& v) {
    reply(reply_to, ctx, Json{{"v", v}});
    return true;
  };
  // Ports come before the page check below, so content scripts reach them. port_connect() is
  // handed the reply, while post and disconnect are answered here with null.
  if (method == "port.connect") return port_connect(from, args, ctx, reply_to), true;
  if (method == "port.post") return port_post(from, args), reply(reply_to, ctx, nullptr), true;
  if (method == "port.disconnect") return port_disconnect(from, args), reply(reply_to, ctx, nullptr), true;

  // As in Chrome, content scripts get only messages, ports and storage.
  bool api_only_in_pages = method.starts_with("alarms.") || method.starts_with("notifications.") ||
                           method.starts_with("permissions.") || method == "runtime.openOptionsPage";
  if (!api_only_in_pages) return false;
  if (from.attached->page_of.empty()) {
    // The message names the whole family, so alarms.create is refused as 'alarms';
    // runtime.openOptionsPage keeps its full name, since content scripts do have other parts of
    // runtime.
    std::string what = method.starts_with("runtime.") ? method : method.substr(0, method.find('.'));
    return refuse("'" + what + "' is not available in content scripts.");
  }

  if (method == "runtime.openOptionsPage") {
    if (!has_options_page(e.manifest)) return refuse("Could not create an options page.");
    // The browser opens a tab: not from inside the engine's call.
    if (open_options_) {
      // The job holds its own copies of the callback and the id, so it needs neither this host nor
      // the extension when the loop runs it. The destroy notify frees it, whether it ran or its
      // source was removed first.
      auto* job = new std::pair<std::function<void(const std::string&)>, std::string>(open_options_, e.load.id);
      g_idle_add_full(G_PRIORITY_DEFAULT, +[](gpointer p) -> gboolean {
        auto* j = static_cast<std::pair<std::function<void(const std::string&)>, std::string>*>(p);
        j->first(j->second);
        return G_SOURCE_REMOVE;
      }, job, +[](gpointer p) { delete static_cast<std::pair<std::function<void(const std::string&)>, std::string>*>(p); });
    }
    // The caller gets its answer before the tab opens, as the job only runs once control is back
    // in the loop.
    return answer(nullptr);
  }


  if (method.starts_with("alarms.")) {
    if (!e.alarms) start_alarms(e);
    Json name = arg_of(args, "name");
    // For get and clear, a name that is missing or not a string means the alarm named by the empty
    // string. create() gets the raw value instead and can refuse it.
    std::string text = name.is_string() ? name.get<std::string>() : "";
    if (method == "alarms.create") {
      auto made = e.alarms->create(name, arg_of(args, "info"));
      return made ? answer(nullptr) : refuse(made.error());
    }
    if (method == "alarms.get") return answer(e.alarms->get(text));
    if (method == "alarms.getAll") return answer(e.alarms->all());
    if (method == "alarms.clear") return answer(e.alarms->clear(text));
    if (method == "alarms.clearAll") return answer(e.alarms->clear_all());
  }
  if (method.starts_with("notifications.")) {
    if (!e.notifications) e.notifications = std::make_unique<ExtNotifications>(e.load.id, e.load.dir);
    if (method == "notifications.create") {
      auto made = e.notifications->create(arg_of(args, "id"), arg_of(args, "options"));
      return made ? answer(*made) : refuse(made.error());
    }
    if (method == "notifications.getAll") return answer(e.notifications->all());
    if (method == "notifications.clear") {
      Json id = arg_of(args, "id");
      bool had = id.is_string() && e.notifications->clear(id.get<std::string>());
      // The answer is sent before the event, and the event only when something was really closed.
      // Its second argument is Chrome's byUser: false, because the extension closed it.
      answer(had);
      if (had) fire_event(e, "notifications.onClosed", Json::array({id, false}));
      return true;
    }
  }
  if (method.starts_with("permissions.")) {
    Json request = arg_of(args, "request");
    if (method == "permissions.contains") return answer(permissions_contain(e.manifest, request));
    if (method == "permissions.getAll") {
      HeldPermissions held = held_permissions(e.manifest);
      return answer(Json{{"permissions", held.permissions}, {"origins", held.origins}});
    }
    if (method == "permissions.request") {
      auto granted = request_permissions(e.manifest, request);
      return granted ? answer(*granted) : refuse(granted.error());
    }
    if (method == "permissions.remove") {
      auto removed = remove_permissions(e.manifest, request);
      return removed ? answer(*removed) : refuse(removed.error());
    }
  }
  // Reached by an unknown method of a known family, such as alarms.pause.
  return refuse("Unsupported: " + method);
}

}  // namespace vesk::gtk
