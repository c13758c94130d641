/*
 * Builds the JSON state of the bar, the side column and the settings panel, and sends it to their
 * views as a script call. Each snapshot starts from common, which gives the theme and colours, and
 * adds its own keys. The push functions wrap the result with script_for and evaluate it in the
 * view, if there is one. Only the side column remembers the last text sent, in side_cache, and
 * skips an identical one.
 */
#include "main/state/snapshots.h"

#include "main/server/internal_urls.h"
#include "main/tabs/tabs.h"
#include "settings/i18n/language.h"
#include "settings/i18n/locale_pack.h"
#include "settings/look_snapshot.h"
#include "settings/palette.h"
#include "util/address.h"
#include "util/site.h"
#include "vault/vault_snapshot.h"

namespace vesk {

namespace {

constexpr const char* kVersion = "3.0.0";

OrderedJson vars_of(const Palette& p) {
  // Ordered JSON keeps keys in insertion order, so an unchanged state gives the same text, which
  // push_side_state relies on when it compares.
  OrderedJson vars = OrderedJson::object();
  for (const auto& [k, v] : p.shell_vars) vars[k] = v;
  return vars;
}

OrderedJson common(const AppState& s) {
  Palette p = palette_of(s.settings);
  OrderedJson j;
  j["theme"] = s.settings.theme;
  j["vars"] = vars_of(p);
  return j;
}

// The program's own tab names are texts of the interface, in its language.
std::string tab_title(const Tab& t) {
  if (t.is_panel) return translate("R\xC3\xA9glages");
  // Titles are stored in French and translated only here, so the stored text can be compared
  // whatever the language.
  if (is_internal_url(t.url) || t.title == "Nouvel onglet") return translate("Nouvel onglet");
  return t.title;
}

// Site key of the page the active tab shows, "" when there is none.
std::string active_site(AppState& s) {
  Tab* t = active_tab(s);
  // The panel is not a site, so while it is in front the site is empty.
  if (!t || t->is_panel) return "";
  auto host = host_of(t->url);
  return host ? site_of(*host) : "";
}

// The user's download folder, as the desktop names it.
std::string default_download_dir(AppState& s) { return s.platform->system().download_dir().string(); }

std::string script_for(const OrderedJson& j) {
  // The guard makes the call do nothing in a page that has not defined veskState yet.
  return "window.veskState && veskState(" + json_for_script(j) + ")";
}

}  // namespace

OrderedJson bar_snapshot(AppState& s) {
  OrderedJson j = common(s);
  OrderedJson tabs = OrderedJson::array();
  for (const auto& t : s.tabs) {
    OrderedJson o;
    o["id"] = t.id;
    o["title"] = tab_title(t);
    o["url"] = t.url;
    o["loading"] = t.loading;
    o["ghost"] = t.ghost;
    o["settings"] = t.is_panel;
    tabs.push_back(std::move(o));
  }
  Tab* active = active_tab(s);
  j["tabs"] = std::move(tabs);
  j["active"] = s.active_tab;
  // The address field stays empty on the program's own pages, and the panel shows a readable
  // address in place of its real one.
  if (!active) j["url"] = "";
  else if (active->is_panel) j["url"] = "vesk://r\xC3\xA9glages";
  else j["url"] = is_internal_url(active->url) ? "" : active->url;
  j["site"] = active_site(s);
  // Reads back the site stored just above, so the two lines must keep this order.
  j["kept"] = s.settings.kept.contains(j["site"].get<std::string>());
  j["panel"] = active && active->is_panel;
  j["ghost"] = active && active->ghost;
  j["vault"] = vault_bar_json(s.vault);
  j["login"] = nullptr;
  j["pinned"] = OrderedJson::array();
  j["dl"] = {{"count", 0}, {"running", 0}, {"progress", -1}};
  j["fav"] = {{"can", false}, {"on", false}};
  return j;
}

OrderedJson side_snapshot(AppState& s) {
  OrderedJson j = common(s);
  j["games"] = OrderedJson::array();
  return j;
}

// Built from the stored settings on each push. The site keys describe the active tab, so they are
// empty while the panel itself is in front.
OrderedJson panel_snapshot(AppState& s) {
  OrderedJson j = common(s);
  j["version"] = kVersion;
  j["dataDir"] = s.data_dir.root.string();
  j["page"] = {{"seq", s.panel_seq}, {"name", s.panel_page}};
  j["lang"] = s.settings.lang;
  OrderedJson langs = OrderedJson::array();
  // A language goes out as a two-element array, code then name, while an engine below is an object
  // with id and name.
  for (const auto& [code, name] : locale_pack().langs) langs.push_back({code, name});
  j["langs"] = std::move(langs);
  j["engine"] = s.settings.engine;
  OrderedJson engines = OrderedJson::array();
  // The local array has the same name as the function and hides it, hence the qualified call.
  for (const auto& e : vesk::engines()) engines.push_back({{"id", e.id}, {"name", e.name}});
  j["engines"] = std::move(engines);
  OrderedJson look = appearance_snapshot_json(s.settings);
  // Merged into the top level, not nested: a key already set above is replaced, and a later
  // assignment below replaces one from here.
  for (auto& [k, v] : look.items()) j[k] = v;
  const Settings& set = s.settings;
  std::string site = active_site(s);
  j["site"] = site;
  j["siteKept"] = set.kept.contains(site);
  j["kept"] = set.kept;
  j["autoclean"] = set.autoclean;
  j["lastClean"] = nullptr;  // no clean-up has run in this session
  j["stream"] = set.anti_stream;
  j["isDefault"] = false;
  // The lists of the parts this build does not have yet are empty; their
  // settings are shown as stored.
  j["favs"] = OrderedJson::array();
  j["fav"] = {{"can", false}, {"on", false}};
  j["dl"] = OrderedJson::array();
  // An empty dl_dir means no choice was made: the desktop's folder is shown and custom is false.
  j["dlcfg"] = {{"smartscreen", set.smartscreen}, {"ask", set.dl_ask},
                {"dir", set.dl_dir.empty() ? default_download_dir(s) : set.dl_dir},
                {"custom", !set.dl_dir.empty()}};
  j["vault"] = vault_panel_json(s.vault, set.vault_lock_min, set.vault_lock_hidden,
                                s.platform->loop().now(), nullptr, set.never_save);
  j["login"] = nullptr;
  j["ext"] = {{"installed", OrderedJson::array()}, {"popular", OrderedJson::array()},
              {"query", ""}, {"found", OrderedJson::array()}, {"searching", false},
              {"busy", false}, {"msg", ""}, {"restart", false}, {"open", nullptr},
              {"detail", nullptr}, {"updating", false}, {"ready", true},
              {"pins", set.pinned_exts}};
  j["games"] = {{"side", set.games_side}, {"list", OrderedJson::array()},
                {"catalog", OrderedJson::array()}};
  j["audio"] = {{"devices", OrderedJson::array()}, {"dev", set.audio_device},
                {"vol", set.audio_volume}, {"mute", set.audio_mute}};
  j["backup"] = {{"busy", false}, {"auto", set.backup_auto}, {"list", OrderedJson::array()},
                 {"dir", (s.data_dir.root / "sauvegardes").string()}};
  return j;
}

void push_bar_state(AppState& s) {
  if (s.bar.view) s.bar.view->eval(script_for(bar_snapshot(s)));
}

void push_side_state(AppState& s) {
  if (!s.side || !s.side->view) return;
  std::string script = script_for(side_snapshot(s));
  // The whole script is compared, so a change in any key, colours included, sends it again.
  if (script == s.side_cache) return;
  s.side->view->eval(script);
  s.side_cache = std::move(script);
}

void push_panel_state(AppState& s) {
  for (auto& t : s.tabs) {
    if (!t.is_panel) continue;
    if (t.view) t.view->eval(script_for(panel_snapshot(s)));
    // open_panel reuses an existing panel tab, so the search ends at the first one, with or
    // without a view.
    return;
  }
}

void refresh_states(AppState& s) {
  push_bar_state(s);
  push_side_state(s);
  push_panel_state(s);
}

// The built script is never empty, so after this the next push is sent even when the state has not
// changed.
void forget_side_cache(AppState& s) { s.side_cache.clear(); }

}  // namespace vesk
