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

constexpr const char* kDesktopId = "vesk.desktop";
constexpr std::string_view kIsDefault = "vesk est ton navigateur par d\xC3\xA9" "faut";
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
// names another program file; true when it is in place. The menu's cache is
// refreshed on a worker: the desktop reads the entry itself meanwhile.
bool register_browser(AppState& s, const fs::path& exe) {
  System& system = s.platform->system();
  auto places = places_of(system);
  auto entry = desktop_entry_text(exe);
  if (!places || !entry) return false;
  if (read_file(places->desktop_file, 1 << 20) == *entry) return true;
  std::error_code ec;
  fs::create_directories(places->applications, ec);
  if (!disk_setup_files(nullptr)->write_file(places->desktop_file, *entry, false)) return false;
  s.workers.run([&system, dir = places->applications.string()] {
    system.run_and_wait("update-desktop-database", {"-q", dir});
  });
  return true;
}

// The entry of a program that was moved is rewritten for this one, at its
// new place. An entry that names another program file still there is
// another copy's and stays as it is; an account that never registered vesk
// gets nothing written.
void refresh_registration(AppState& s) {
  System& system = s.platform->system();
  auto exe = system.exe_path();
  auto places = places_of(system);
  if (!exe || !places) return;
  auto text = read_file(places->desktop_file, 1 << 20);
  if (!text) return;
  auto named = exec_program(*text);
  if (!named || *named == *exe) return;
  std::error_code ec;
  if (fs::symlink_status(*named, ec).type() != fs::file_type::not_found) return;
  register_browser(s, *exe);
}

// The status as read, shown in the pages. Returns whether it changed.
bool store_status(AppState& s, bool now) {
  if (now == s.default_browser.is_default) return false;
  s.default_browser.is_default = now;
  render_internal_pages(s, false);
  push_panel_state(s);
  return true;
}

// Only ever on the person's click: the entry, then the desktop's choices
// for web addresses and pages, then what the system now says, which is the
// status kept whatever happened. One toast tells the outcome.
void make_default_browser(AppState& s, const IpcMessage&) {
  System& system = s.platform->system();
  auto exe = system.exe_path();
  if (!exe) return;
  bool done = register_browser(s, *exe) && system.set_default_handler(kDesktopId, kDefaultTypes);
  bool now = read_status(s);
  if (!store_status(s, now)) push_panel_state(s);  // the page waits for an answer either way
  toast(s, translate(done && now ? kIsDefault : linux_texts::kRegistrationRefused));
}

void decline(AppState& s, const IpcMessage&) {
  if (!s.settings.default_ask) return;
  s.settings.default_ask = false;
  (void)save_settings(s);
  render_internal_pages(s, false);
  push_panel_state(s);
}

void start(AppState& s) {
  s.default_browser.is_default = read_status(s);
  refresh_registration(s);
}

void panel(AppState& s, OrderedJson& j) { j["isDefault"] = s.default_browser.is_default; }

constexpr Command kCommands[] = {
    {"dflt.set", make_default_browser}, {"dflt.yes", make_default_browser}, {"dflt.no", decline}};

}  // namespace

bool is_default_browser(const AppState& s) { return s.default_browser.is_default; }

void recheck_default_browser(AppState& s) {
  if (store_status(s, read_status(s)) && s.default_browser.is_default) toast(s, translate(kIsDefault));
}

const Feature& default_browser_feature() {
  static constexpr Feature f{.commands = kCommands, .start = start, .panel = panel};
  return f;
}

}  // namespace vesk
