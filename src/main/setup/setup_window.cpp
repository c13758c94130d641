/*
 * Runs the window that installs or uninstalls the program. Messages from the page and reports from
 * the worker are posted to one queue, which handle empties when the loop wakes, so the worker
 * never touches SetupWindow itself. start_job gives the worker a copy of the places and choices;
 * SetupStep events move the page's progress and a final SetupDone clears busy. After the loop
 * ends, run_setup_window takes everything down in order and starts launch_after last.
 */
#include "main/setup/setup_window.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "events/proxy.h"
#include "main/ipc/args.h"
#include "main/server/internal_urls.h"
#include "main/pages/templates.h"
#include "main/setup/setup_job.h"
#include "main/startup/failure_report.h"
#include "main/startup/instance_name.h"
#include "settings/i18n/language.h"
#include "settings/i18n/page_script.h"
#include "settings/palette.h"
#include "settings/settings_file.h"
#include "util/app_version.h"
#include "util/files.h"
#include "util/json.h"
#include "util/workers.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

constexpr Size kSetupSize{700, 470};

struct SetupIpc { std::string text; };
struct SetupStep { int pct; std::string label; };
struct SetupDone { Result<OrderedJson> result; };
using SetupEvent = std::variant<SetupIpc, SetupStep, SetupDone>;

using SetupProxy = EventProxy<SetupEvent>;

struct SetupWindow {
  Platform* platform = nullptr;
  std::string mode;  // "install" or "uninstall"
  SetupPlaces places;
  // True from start_job until on_done. Meanwhile a close request, a folder choice, "finish" and a
  // second job are all ignored.
  bool busy = false;
  std::optional<fs::path> installed_exe;
  std::optional<fs::path> launch_after;
  // Shared because the worker and the page's message handler each keep a copy to post to.
  std::shared_ptr<SetupProxy> queue;
  std::unique_ptr<Window> window;
  std::unique_ptr<WebContext> web;
  std::unique_ptr<View> view;
  Workers workers;
};

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// In MiB, to one decimal: 5600000 bytes are 5.34 MiB, times 10 rounds to 53, so 5.3. No path or an
// unreadable size gives 0.
double size_mib(const std::optional<fs::path>& exe) {
  std::error_code ec;
  auto bytes = exe ? fs::file_size(*exe, ec) : 0;
  if (ec) return 0;
  return std::round(static_cast<double>(bytes) / 1048576.0 * 10.0) / 10.0;
}

// Calls window.fn(arg) in the page, or does nothing when the page has not defined it. fn is pasted
// into the script as it is and must be a plain identifier; values belong in arg, which is encoded.
// The view must exist.
void call_page(SetupWindow& w, std::string_view fn, const OrderedJson& arg) {
  w.view->eval("window." + std::string(fn) + " && window." + std::string(fn) + "(" + json_for_script(arg) + ")");
}

void post_state(SetupWindow& w) {
  std::error_code ec;
  call_page(w, "setupState",
            {{"mode", w.mode},
             {"version", kAppVersion},
             {"author", kSetupAuthor},
             {"dir", w.places.install_dir.string()},
             {"existing", is_file(w.places.exe)},
             {"hasData", fs::is_directory(w.places.data_dir, ec)},
             {"installed", is_file(w.places.record)},
             {"size", size_mib(w.platform->system().exe_path())}});
}

// A folder picked for the install: the program goes in its "vesk" folder,
// unless the folder picked is that one already.
fs::path install_folder_for(const fs::path& picked) {
  // Picking /opt gives /opt/vesk, and picking /opt/vesk keeps it instead of nesting a second one.
  if (picked.filename() == "vesk") return picked;
  return picked / "vesk";
}

void browse(SetupWindow& w) {
  FileDialog d;
  d.kind = DialogKind::Folder;
  d.title = translate("Dossier d'installation");
  d.folder = w.places.install_dir.has_parent_path() ? w.places.install_dir.parent_path() : w.places.install_dir;
  SetupWindow* self = &w;
  w.platform->system().choose_file(d, [self](std::optional<fs::path> picked) {
    // busy is tested again here: a job may have started while the dialog was open, and the page
    // would then show a folder other than the one being installed to.
    if (!picked || self->busy) return;
    self->places = places_in(self->places, install_folder_for(*picked));
    call_page(*self, "setupDir", {{"dir", self->places.install_dir.string()}, {"existing", is_file(self->places.exe)}});
  });
}

// The channel of a browser of this installation: its data folder named as
// the browser names it, from its program's real path. None without a data
// folder: no browser has run on it.
std::shared_ptr<InstanceChannel> browser_channel(Platform& platform, const SetupPlaces& places) {
  std::error_code ec;
  // The link itself is examined, not its target: a data folder that is a symbolic link gives no
  // channel.
  if (fs::symlink_status(places.data_dir, ec).type() != fs::file_type::directory) return nullptr;
  fs::path exe = fs::canonical(places.exe, ec);
  // The instance name is a hash of the path, so another spelling of the same folder would miss the
  // running browser. If /a is a link to /b, the program /a/vesk/vesk resolves to /b/vesk/vesk and
  // the root becomes /b/vesk plus the data folder's name. When the program cannot be resolved,
  // data_dir is used as it stands.
  fs::path root = ec ? places.data_dir : exe.parent_path() / places.data_dir.filename();
  return platform.instance_channel(instance_name(root), root);
}

void start_job(SetupWindow& w, const Json& msg, bool install) {
  if (w.busy) return;
  auto exe = w.platform->system().exe_path();
  w.busy = true;
  auto queue = w.queue;
  // Flags absent from the message mean shortcuts are made and data is kept: deleting the data has
  // to be asked for.
  SetupJob job{w.places, exe, install, flag_arg(msg, "desktop").value_or(true),
               flag_arg(msg, "menu").value_or(true), flag_arg(msg, "data").value_or(false)};
  if (!install) job.browser = browser_channel(*w.platform, w.places);
  System* system = &w.platform->system();
  w.workers.run([queue, job, system] {
    auto result = run_setup_job(job, *system, [queue](int pct, std::string_view label) {
      queue->post(SetupStep{pct, std::string(label)});
    });
    queue->post(SetupDone{std::move(result)});
  });
}

// Creating Vesk-data beside the program is what makes it portable: vesk_main finds the folder at
// the next start and goes on to the browser instead of the installer. If it cannot be created, the
// window stays open and nothing is launched.
void portable(SetupWindow& w) {
  auto exe = w.platform->system().exe_path();
  if (!exe) return;
  std::error_code ec;
  fs::create_directories(exe->parent_path() / "Vesk-data", ec);
  if (ec) return;
  w.launch_after = *exe;
  w.platform->loop().exit(0);
}

void on_page_message(SetupWindow& w, const std::string& text) {
  IpcMessage m = decode_message(IpcMessage::Kind::Shell, std::nullopt, text);
  const Json& msg = m.body;
  const std::string& cmd = m.name;
  if (cmd == "ready") {
    post_state(w);
  } else if (cmd == "browse") {
    if (!w.busy && w.mode == "install") browse(w);
  } else if (cmd == "install") {
    if (w.mode == "install") start_job(w, msg, true);
  } else if (cmd == "uninstall") {
    if (w.mode == "uninstall") start_job(w, msg, false);
  } else if (cmd == "portable") {
    if (!w.busy && w.mode == "install") portable(w);
  } else if (cmd == "finish") {
    if (w.busy) return;
    // installed_exe is set by a successful install, so after a failure or an uninstall the launch
    // flag has no effect.
    if (flag_arg(msg, "launch").value_or(false) && w.installed_exe) w.launch_after = w.installed_exe;
    w.platform->loop().exit(0);
  }
}

// Clearing busy first lets the window be closed, or the job be tried again, whatever the result.
// Only an install's result carries "exe".
void on_done(SetupWindow& w, Result<OrderedJson> result) {
  w.busy = false;
  if (!result) {
    call_page(w, "setupDone", {{"ok", false}, {"msg", result.error()}});
    return;
  }
  OrderedJson obj = std::move(*result);
  if (obj.contains("exe") && obj["exe"].is_string()) w.installed_exe = fs::path(obj["exe"].get<std::string>());
  obj["ok"] = true;
  call_page(w, "setupDone", obj);
}

void handle(SetupWindow& w, LoopEvent e) {
  if (e == LoopEvent::CloseRequested) {
    if (!w.busy) w.platform->loop().exit(0);
    return;
  }
  if (e == LoopEvent::Resized || e == LoopEvent::ScaleChanged) {
    Size s = w.window->client_size();
    w.view->set_bounds({0, 0, s.w, s.h});
    return;
  }
  for (SetupEvent& ev : w.queue->take_all()) {
    if (auto* m = std::get_if<SetupIpc>(&ev)) on_page_message(w, m->text);
    else if (auto* p = std::get_if<SetupStep>(&ev)) call_page(w, "setupProgress", {{"pct", p->pct}, {"label", p->label}});
    else if (auto* d = std::get_if<SetupDone>(&ev)) on_done(w, std::move(d->result));
  }
}

// The language of the installation's settings when there is one, else the
// system's choice.
std::string setup_language(const SetupPlaces& places, bool uninstall) {
  // An install follows the system's language even if the chosen folder already holds settings.
  if (uninstall)
    if (auto text = read_file(places.data_dir / "reglages.json", kSettingsMaxBytes))
      return resolve_language(parse_settings(*text).settings.lang);
  return resolve_language("auto");
}

// A folder of our own in the temporary folder, made fresh (mode 0700): a
// fixed name there could be another account's, or a link planted by one.
std::optional<fs::path> fresh_temp_folder(const std::string& prefix) {
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  // mkdtemp replaces the six X's in place, so pattern must be a writable buffer and holds the real
  // path afterwards.
  std::string pattern = ((ec ? fs::path("/tmp") : tmp) / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  return fs::path(pattern);
}

// The window could not be made: the report goes into a fresh folder and is
// opened there; without one, it is printed.
void report_failure(System& system, const std::string& error) {
  if (auto dir = fresh_temp_folder("vesk-erreur")) {
    report_startup_failure(system, *dir, error);
    return;
  }
  std::fprintf(stderr, "%s", startup_failure_text(error).c_str());
}

}  // namespace

int run_setup_window(Platform& platform, bool uninstall) {
  System& system = platform.system();
  auto exe = system.exe_path();
  auto places = setup_places([&system](const std::string& n) { return system.env(n); });
  if (!places) {
    report_failure(system, "HOME");
    return 1;
  }
  SetupWindow w;
  w.platform = &platform;
  w.mode = uninstall ? "uninstall" : "install";
  // An uninstall acts on the installation the running program belongs to; without the program's
  // path it falls back to the default places.
  w.places = uninstall && exe ? installation_of(*places, *exe) : *places;
  // Must come before the window title and the page's script, which are both made in the active
  // language.
  set_active_language(setup_language(w.places, uninstall));
  w.queue = std::make_shared<SetupProxy>(platform.loop().waker());

  Palette look = palette_of(Settings{});
  auto window = platform.create_window({translate(uninstall ? "D\xC3\xA9sinstallation de vesk" : "Installation de vesk"),
                                        kSetupSize, kSetupSize, look.dark, look.frame, look.caption_text, true});
  if (!window) {
    report_failure(system, window.error());
    return 1;
  }
  // The page's web data lives in a folder of its own, removed with the window.
  auto web_dir = fresh_temp_folder("vesk-setup");
  if (!web_dir) {
    report_failure(system, "vesk-setup");
    return 1;
  }
  w.window = std::move(*window);
  // No address is served: the page is loaded from a string, with the internal origin as its base.
  auto web = platform.create_web_context(*web_dir, [](const SchemeRequest&) { return SchemeResponse{}; });
  int code = 1;
  if (web) {
    w.web = std::move(*web);
    ViewSpec options;
    options.kind = ViewKind::Shell;
    options.background = look.page_bg;
    Size s = w.window->client_size();
    options.bounds = {0, 0, s.w, s.h};
    options.visible = true;
    auto queue = w.queue;
    options.handlers.on_message = [queue](std::string body) { queue->post(SetupIpc{std::move(body)}); };
    options.handlers.on_navigation = [](const std::string& url) { return url.starts_with(kInternalOrigin); };
    options.handlers.on_new_window = [](const std::string&, Opening) {};
    auto view = w.web->create_view(std::move(options));
    if (view) {
      w.view = std::move(*view);
      w.view->load_html(render_setup_page(localisation_script()), std::string(kInternalOrigin));
      w.window->show();
      code = platform.loop().run([&w](LoopEvent e) { handle(w, e); });
    } else {
      report_failure(system, view.error());
    }
  } else {
    report_failure(system, web.error());
  }
  w.workers.finish(std::chrono::milliseconds(10000));
  // The view goes before its context and the context before the window. The web folder is removed
  // after them, once the engine no longer uses it.
  w.view.reset();
  w.web.reset();
  w.window.reset();
  std::error_code ec;
  fs::remove_all(*web_dir, ec);
  if (w.launch_after) system.spawn(*w.launch_after, {});
  return code;
}

}  // namespace vesk
