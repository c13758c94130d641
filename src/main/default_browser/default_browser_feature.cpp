#include "main/default_browser/default_browser_feature.h"

#include "main/ipc/toast.h"
#include "main/pages/internal_pages.h"
#include "main/state/snapshots.h"
#include "setup/desktop_entry.h"
#include "setup/setup_files.h"
#include "setup/setup_places.h"
#include "settings/i18n/language.h"
#include "settings/i18n/linux_texts.h"
#include "util/files.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

// The desktop names vesk as its default browser, as last read. Kept here
// with the feature: one browser state per process.
bool g_is_default = false;

constexpr const char* kDesktopId = "vesk.desktop";
// The status is the https choice alone; making vesk the default sets the
// web addresses and pages together.
const std::vector<std::string> kStatusTypes = {"x-scheme-handler/https"};
const std::vector<std::string> kDefaultTypes = {"x-scheme-handler/http", "x-scheme-handler/https", "text/html"};

std::optional<SetupPlaces> places_of(System& system) {
  auto p = setup_places([&system](const std::string& n) { return system.env(n); });
  if (!p) return std::nullopt;
  return *p;
}

bool read_status(AppState& s) { return s.platform->system().is_default_handler(kDesktopId, kStatusTypes); }

// The menu entry naming the running program, written when it is missing or
// names another program file; true when it is in place.
bool register_browser(System& system, const fs::path& exe) {
  auto places = places_of(system);
  auto entry = desktop_entry_text(exe);
  if (!places || !entry) return false;
  if (read_file(places->desktop_file, 1 << 20) == *entry) return true;
  std::error_code ec;
  fs::create_directories(places->applications, ec);
  auto files = disk_setup_files(nullptr);
  if (!files->write_file(places->desktop_file, *entry, false)) return false;
  system.run_and_wait("update-desktop-database", {"-q", places->applications.string()});
  return true;
}

// A registered entry that names another program file (the program was
// moved) is rewritten for this one; an account that never registered vesk
// gets nothing written.
void refresh_registration(AppState& s) {
  System& system = s.platform->system();
  auto exe = system.exe_path();
  auto places = places_of(system);
  if (!exe || !places) return;
  auto text = read_file(places->desktop_file, 1 << 20);
  auto entry = desktop_entry_text(*exe);
  if (!text || !entry || *text == *entry) return;
  auto quoted = exec_argument(exe->string());
  if (quoted && text->find("Exec=" + *quoted + " ") != std::string::npos) return;
  register_browser(system, *exe);
}

void set_status(AppState& s, bool now) {
  if (now == g_is_default) return;
  g_is_default = now;
  if (now) toast(s, translate("vesk est ton navigateur par d\xC3\xA9" "faut"));
  render_internal_pages(s, false);
  push_panel_state(s);
}

// Only ever on the person's click: the entry, then the desktop's choices
// for web addresses and pages, then what the system now says.
void make_default_browser(AppState& s, const IpcMessage&) {
  System& system = s.platform->system();
  auto exe = system.exe_path();
  if (!exe) return;
  bool done = register_browser(system, *exe) && system.set_default_handler(kDesktopId, kDefaultTypes);
  bool now = read_status(s);
  if (!done || !now) {
    toast(s, translate(linux_texts::kRegistrationRefused));
    render_internal_pages(s, false);
    push_panel_state(s);
    return;
  }
  if (now == g_is_default) toast(s, translate("vesk est ton navigateur par d\xC3\xA9" "faut"));
  set_status(s, now);
}

void decline(AppState& s, const IpcMessage&) {
  if (!s.settings.default_ask) return;
  s.settings.default_ask = false;
  (void)save_settings(s);
  render_internal_pages(s, false);
  push_panel_state(s);
}

void start(AppState& s) {
  g_is_default = read_status(s);
  refresh_registration(s);
}

void panel(AppState&, OrderedJson& j) { j["isDefault"] = g_is_default; }

constexpr Command kCommands[] = {
    {"dflt.set", make_default_browser}, {"dflt.yes", make_default_browser}, {"dflt.no", decline}};

}  // namespace

bool is_default_browser(const AppState&) { return g_is_default; }

void recheck_default_browser(AppState& s) { set_status(s, read_status(s)); }

const Feature& default_browser_feature() {
  static constexpr Feature f{.commands = kCommands, .start = start, .panel = panel};
  return f;
}

}  // namespace vesk
