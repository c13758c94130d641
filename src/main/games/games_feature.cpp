/*
 * Keeps the shortcuts to games, programs and sites, launches them and finds their icons. Commands
 * change the shared list in AppState, then save_games writes the file and refreshes the side bar
 * and the panel. Slow work, the file dialog and the fetching of site icons, answers through posted
 * events that on_event applies to the list. Loading at start must come before the timer's single
 * look for icons, which uses the list, the environment and the fetch function set there.
 */
#include "main/games/games_feature.h"

#include "favs/icon_files.h"
#include "favs/site_icon.h"
#include "games/games_file.h"
#include "games/launchers.h"
#include "games/program_path.h"
#include "main/ipc/toast.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"
#include "main/views/views.h"
#include "settings/i18n/language.h"
#include "util/address.h"
#include "util/site.h"

namespace vesk {

namespace {

namespace fs = std::filesystem;

constexpr int kIconSize = 64;
constexpr const char* kNotFound = "Impossible de lancer ce jeu : introuvable";
constexpr const char* kRefused = "Impossible de lancer ce raccourci";
constexpr const char* kBadAddress = "Adresse pas valide (ex : wikipedia.org)";
// Marks the file dialog opened here, so that on_event leaves choices made for another purpose
// alone.
constexpr const char* kProgramPurpose = "gameprog";

Games& games_of(AppState& s) { return s.games.games; }
fs::path games_file(const AppState& s) { return s.data_dir.root / "gaming.json"; }
fs::path icons_dir(const AppState& s) { return s.data_dir.root / "icones"; }

// Empty when the address has no host. Callers test for that before comparing, or two addresses
// without a host would count as the same site.
std::string site_key(std::string_view url) {
  auto host = host_of(url);
  return host ? site_of(*host) : "";
}

void save_games(AppState& s) {
  save_games_file(games_file(s), games_of(s));
  push_side_state(s);
  push_panel_state(s);
}

std::optional<LauncherApp> launcher_app(AppState& s, const Game& g) {
  const Launcher* l = find_launcher(g.key);
  if (!l) return std::nullopt;
  return find_launcher_app(*l, s.games.env);
}

bool scheme_handled(AppState& s, const Launcher& l) {
  return !l.scheme.empty() && s.platform->system().has_scheme_handler(std::string(l.scheme));
}

// A launcher counts as installed when the system handles its scheme or its application is found;
// either is enough. A site shortcut is never installed.
bool installed(AppState& s, const Game& g) {
  switch (game_kind(g)) {
    case GameKind::Prog: return resolve_program_path(g.path).has_value();
    case GameKind::App: {
      const Launcher* l = find_launcher(g.key);
      return l && (scheme_handled(s, *l) || find_launcher_app(*l, s.games.env));
    }
    case GameKind::Site: break;
  }
  return false;
}

// Stores an icon for shortcut `id` under "g<id>.<ext>"; the old file goes
// when its name differs. False when nothing was stored.
bool set_game_icon(AppState& s, std::uint32_t id, const IconBytes& icon) {
  Game* g = find_game(games_of(s), id);
  // The shortcut can be deleted while its icon is being fetched, so the id may no longer be in the
  // list.
  if (!g || !is_icon_extension(icon.extension)) return false;
  std::string name = icon_name("g", id, icon.extension);
  if (!store_icon(icons_dir(s), name, icon.bytes)) return false;
  // The old file goes only once the new one is stored. With the same name, g7.png replacing
  // g7.png, removing it would delete the icon just written.
  if (!g->icon.empty() && g->icon != name) remove_icon(icons_dir(s), g->icon);
  g->icon = name;
  return true;
}

// The file an icon can be drawn from: the program, or the launcher's
// application.
std::optional<fs::path> icon_source(AppState& s, const Game& g) {
  if (game_kind(g) == GameKind::Prog) return resolve_program_path(g.path);
  if (auto app = launcher_app(s, g)) return app->path;
  return std::nullopt;
}

// Looks for shortcut `id`'s icon: its application's first, else its site's,
// fetched in the background. The caller saves.
void find_icon(AppState& s, std::uint32_t id) {
  Game* g = find_game(games_of(s), id);
  if (!g) return;
  // Set before the result is known, so that a look that finds nothing is not repeated at each
  // start for that reason alone.
  g->tried = true;
  if (auto file = icon_source(s, *g)) {
    if (auto png = s.platform->system().file_icon_png(*file, kIconSize)) {
      if (set_game_icon(s, id, {std::move(*png), "png"})) {
        // icon_exe records that the icon came from the application; refresh_game_icons then leaves
        // this shortcut alone.
        if ((g = find_game(games_of(s), id))) g->icon_exe = true;
        return;
      }
    }
  }
  // A program has no site to fall back on.
  if (game_kind(*g) == GameKind::Prog || g->url.empty()) return;
  if (!s.games.fetch_icon) return;
  // The worker gets copies and the id, not the Game pointer, since the list may change while it
  // fetches. The GameIcon event finds the shortcut again by its id.
  ProxyPtr proxy = s.proxy;
  std::string url = g->url;
  auto fetch = s.games.fetch_icon;
  s.workers.run([proxy, id, url, fetch] { proxy->post(GameIcon{id, fetch(url)}); });
}

// A program that moved to a newer versioned folder is followed; its icon is
// looked for again. True when the path changed.
bool follow_program(Game& g) {
  if (g.path.empty()) return false;
  auto now = resolve_program_path(g.path);
  // A program that can't be found keeps its stored path, so it works again if the file comes back.
  if (!now || now->string() == g.path) return false;
  g.path = now->string();
  g.icon_exe = false;
  return true;
}

void report(AppState& s, bool launched) {
  if (!launched) toast(s, kRefused);
}

LaunchWay way_of(ProgramWay w) {
  switch (w) {
    case ProgramWay::DesktopEntry: return LaunchWay::DesktopEntry;
    case ProgramWay::Executable: return LaunchWay::Executable;
    case ProgramWay::Document: break;
  }
  return LaunchWay::Document;
}

// Unless a new tab is asked for, the first tab already on the same site is brought forward as it
// is, without loading url in it. The panel's tab is passed over.
void open_web_page(AppState& s, const std::string& url, bool new_tab) {
  if (url.empty()) return;
  std::string site = site_key(url);
  if (!new_tab && !site.empty()) {
    for (const Tab& t : s.tabs.list) {
      if (t.is_panel || site_key(t.url) != site) continue;
      select_tab(s, t.id, true);
      return;
    }
  }
  open_url(s, url, false);
}

// A program is launched from its file. A launcher is tried by its protocol, then by its
// application, and last by its web page. `site` skips straight to the web page in a new tab; the
// shortcut's own web setting skips to it too, but may reuse a tab.
void open_game(AppState& s, std::uint32_t id, bool site) {
  Game* g = find_game(games_of(s), id);
  if (!g) return;
  System& sys = s.platform->system();
  if (game_kind(*g) == GameKind::Prog) {
    if (follow_program(*g)) {
      // The new path is saved before the launch, so it is kept even when the launch fails.
      find_icon(s, id);
      save_games(s);
      if (!(g = find_game(games_of(s), id))) return;
    }
    auto file = resolve_program_path(g->path);
    if (!file) return toast(s, kNotFound);
    return report(s, sys.launch(way_of(program_way(*file)), file->string()));
  }
  const Launcher* l = find_launcher(g->key);
  if (game_kind(*g) == GameKind::App && !site && !g->web && l) {
    // Once the protocol is tried its result is final: a refusal shows the toast and does not go on
    // to the application.
    if (scheme_handled(s, *l) && !l->protocol.empty())
      return report(s, sys.launch(LaunchWay::Uri, std::string(l->protocol)));
    if (auto app = find_launcher_app(*l, s.games.env)) {
      LaunchWay way = app->way == LauncherApp::Way::DesktopEntry ? LaunchWay::DesktopEntry : LaunchWay::Executable;
      return report(s, sys.launch(way, app->path.string()));
    }
  }
  open_web_page(s, g->url, site);
}

// ---- commands ----------------------------------------------------------------

void cmd_open(AppState& s, const IpcMessage& m) {
  open_game(s, id_arg(m.body, "id"), flag_arg(m.body, "site").value_or(false));
}

void cmd_add(AppState& s, const IpcMessage& m) {
  auto id = add_launcher(games_of(s), text_arg(m.body, "key"));
  if (!id) return;
  // find_icon leaves saving to its caller, so one save covers the new shortcut, its tried mark and
  // an icon found at once.
  find_icon(s, *id);
  save_games(s);
}

void cmd_addprog(AppState& s, const IpcMessage&) {
  FileDialog dialog{translate("Choisir un jeu ou un programme"),
                    {{translate("Jeux et programmes"),
                      {"desktop", "AppImage", "appimage", "sh", "x86_64", "bin", "run"},
                      {"application/x-executable", "application/x-pie-executable", "application/x-shellscript",
                       "application/x-desktop", "application/vnd.appimage"}}}};
  ProxyPtr proxy = s.proxy;
  // The callback holds only the proxy, never the state, and the choice comes back as an event. A
  // cancelled dialog posts an event without a path.
  s.platform->system().choose_file(dialog, [proxy](std::optional<fs::path> f) {
    proxy->post(FileChosen{kProgramPurpose, f ? std::optional<std::string>(f->string()) : std::nullopt});
  });
}

void cmd_addsite(AppState& s, const IpcMessage& m) {
  auto url = normalize_address(text_arg(m.body, "url"));
  if (!url) return toast(s, kBadAddress);
  std::uint32_t id = add_site(games_of(s), text_arg(m.body, "name"), *url);
  find_icon(s, id);
  save_games(s);
}

void cmd_del(AppState& s, const IpcMessage& m) {
  // remove_game hands back the icon's name, because the entry that held it is gone by the time the
  // file is removed. No value means nothing was removed, and nothing is saved.
  auto icon = remove_game(games_of(s), id_arg(m.body, "id"));
  if (!icon) return;
  if (!icon->empty()) remove_icon(icons_dir(s), *icon);
  save_games(s);
}

void cmd_move(AppState& s, const IpcMessage& m) {
  // A missing direction, or one that is not an integer such as 1.5 or "1", is passed on as 0.
  std::int64_t dir = 0;
  if (m.body.is_object() && m.body.contains("dir") && m.body["dir"].is_number_integer())
    dir = m.body["dir"].get<std::int64_t>();
  move_game(games_of(s), id_arg(m.body, "id"), dir);
  save_games(s);
}

void cmd_rename(AppState& s, const IpcMessage& m) {
  rename_game(games_of(s), id_arg(m.body, "id"), text_arg(m.body, "name"));
  save_games(s);
}

void cmd_web(AppState& s, const IpcMessage& m) {
  Game* g = find_game(games_of(s), id_arg(m.body, "id"));
  if (!g) return;
  g->web = flag_arg(m.body, "on").value_or(false);
  save_games(s);
}

void cmd_side(AppState& s, const IpcMessage& m) {
  // A message without "on" shows the side list. This choice lives in the settings, so the games
  // file is not written.
  s.settings.games_side = flag_arg(m.body, "on").value_or(true);
  save_settings(s);
  set_side_view(s, s.settings.games_side);
  push_panel_state(s);
}

// ---- events ------------------------------------------------------------------

void program_chosen(AppState& s, const FileChosen& e) {
  if (!e.path || e.path->empty()) return;  // cancelled
  std::uint32_t id = add_program(games_of(s), *e.path);
  find_icon(s, id);
  save_games(s);
}

void on_event(AppState& s, UserEvent& event) {
  if (auto* e = std::get_if<FileChosen>(&event)) {
    if (e->purpose == kProgramPurpose) program_chosen(s, *e);
  } else if (auto* e = std::get_if<GameIcon>(&event)) {
    // Checked before the cast, which would turn 4294967297 into 1 and give the icon to another
    // shortcut. An event without an icon needs no save: the tried mark was saved when the look
    // began.
    if (e->game > UINT32_MAX || !e->icon) return;
    if (set_game_icon(s, static_cast<std::uint32_t>(e->game), *e->icon)) save_games(s);
  }
}

// ---- snapshots -----------------------------------------------------------------

void side_section(AppState& s, OrderedJson& j) {
  std::string site = active_site(s);
  OrderedJson list = OrderedJson::array();
  for (const Game& g : games_of(s).list) {
    // Lit when the shortcut's address is on the active site; a shortcut without an address never
    // is.
    bool on = !site.empty() && site_key(g.url) == site;
    list.push_back({{"id", g.id}, {"name", g.name}, {"icon", g.icon},
                    {"kind", kind_name(game_kind(g))}, {"on", on}});
  }
  j["games"] = std::move(list);
}

void panel_section(AppState& s, OrderedJson& j) {
  OrderedJson list = OrderedJson::array();
  for (const Game& g : games_of(s).list) {
    // Whether a shortcut is installed is worked out again for each snapshot, so a program added or
    // removed since shows up at the next push.
    list.push_back({{"id", g.id}, {"name", g.name}, {"kind", kind_name(game_kind(g))},
                    {"installed", installed(s, g)}, {"icon", g.icon}, {"path", g.path},
                    {"url", g.url}, {"web", g.web}});
  }
  OrderedJson catalog = OrderedJson::array();
  for (const Launcher& l : launchers()) {
    bool used = false;
    // The catalogue offers only the launchers that no shortcut uses yet.
    for (const Game& g : games_of(s).list) used = used || g.key == l.key;
    if (used) continue;
    catalog.push_back({{"key", l.key}, {"name", l.name}, {"app", has_application(l) || !l.scheme.empty()}});
  }
  j["games"] = {{"side", s.settings.games_side}, {"list", std::move(list)}, {"catalog", std::move(catalog)}};
}

constexpr Command kCommands[] = {
    {"games.open", cmd_open},       {"games.add", cmd_add},       {"games.addprog", cmd_addprog},
    {"games.addsite", cmd_addsite}, {"games.del", cmd_del},       {"games.move", cmd_move},
    {"games.rename", cmd_rename},   {"games.web", cmd_web},       {"games.side", cmd_side},
    {"games.*"},  // any other name of the group does nothing
};

// A variable that is not set is kept as an empty string.
LauncherEnv environment(const System& sys) {
  LauncherEnv env;
  env.path = sys.env("PATH").value_or("");
  env.home = sys.env("HOME").value_or("");
  env.xdg_data_home = sys.env("XDG_DATA_HOME").value_or("");
  env.xdg_data_dirs = sys.env("XDG_DATA_DIRS").value_or("");
  return env;
}

}  // namespace

void load_games_state(AppState& s) {
  s.games.env = environment(s.platform->system());
  s.games.games = load_games(games_file(s)).games;
  // find_icon calls this through the state and skips the site's icon when it is not set.
  s.games.fetch_icon = [](const std::string& url) { return fetch_site_icon(url); };
}

void refresh_game_icons(AppState& s) {
  bool changed = false;
  // follow_program stands first in the condition: after a first change, the other order would skip
  // the remaining programs.
  for (Game& g : games_of(s).list) changed = follow_program(g) || changed;
  std::vector<std::uint32_t> look;
  for (const Game& g : games_of(s).list) {
    // A shortcut whose icon came from its site gets its application's once
    // the application is there.
    if (!g.tried || (!g.icon_exe && icon_source(s, g))) look.push_back(g.id);
  }
  // Even a look that finds nothing sets tried, so having looked at all is reason enough to save,
  // once for the whole list.
  for (std::uint32_t id : look) find_icon(s, id);
  if (changed || !look.empty()) save_games(s);
}

namespace {

// The start-up look for icons waits until the bar has been drawn: nothing of
// it is needed for the first paint.
std::optional<TimePoint> icons_timer(AppState& s, TimePoint) {
  // Runs once, at the first timer call after the shell is ready. No wake-up time is returned,
  // before or after, as nothing here waits for a moment.
  if (s.games.icons_checked || !s.lifecycle.shell_ready) return std::nullopt;
  s.games.icons_checked = true;
  refresh_game_icons(s);
  return std::nullopt;
}

}  // namespace

const Feature& games_feature() {
  static constexpr Feature f{.commands = kCommands, .start = load_games_state, .on_event = on_event, .timer = icons_timer,
                             .side = side_section, .panel = panel_section};
  return f;
}

}  // namespace vesk
