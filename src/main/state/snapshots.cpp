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
  if (is_internal_url(t.url) || t.title == "Nouvel onglet") return translate("Nouvel onglet");
  return t.title;
}

// Site key of the page the active tab shows, "" when there is none.
std::string active_site(AppState& s) {
  Tab* t = active_tab(s);
  if (!t || t->is_panel) return "";
  auto host = host_of(t->url);
  return host ? site_of(*host) : "";
}

std::string script_for(const OrderedJson& j) {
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
  if (!active) j["url"] = "";
  else if (active->is_panel) j["url"] = "vesk://r\xC3\xA9glages";
  else j["url"] = is_internal_url(active->url) ? "" : active->url;
  j["site"] = active_site(s);
  j["kept"] = false;  // kept sites come with the site-data clean-up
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

OrderedJson panel_snapshot(AppState& s) {
  OrderedJson j = common(s);
  j["version"] = kVersion;
  j["dataDir"] = s.data_dir.root.string();
  j["page"] = {{"seq", s.panel_seq}, {"name", s.panel_page}};
  j["lang"] = s.settings.lang;
  OrderedJson langs = OrderedJson::array();
  for (const auto& [code, name] : locale_pack().langs) langs.push_back({code, name});
  j["langs"] = std::move(langs);
  j["engine"] = s.settings.engine;
  OrderedJson engines = OrderedJson::array();
  for (const auto& e : vesk::engines()) engines.push_back({{"id", e.id}, {"name", e.name}});
  j["engines"] = std::move(engines);
  OrderedJson look = appearance_snapshot_json(s.settings);
  for (auto& [k, v] : look.items()) j[k] = v;
  j["site"] = active_site(s);
  j["vault"] = vault_panel_json(s.vault, s.settings.vault_lock_min, s.settings.vault_lock_hidden,
                                s.platform->loop().now(), nullptr, s.settings.never_save);
  return j;
}

void push_bar_state(AppState& s) {
  if (s.bar.view) s.bar.view->eval(script_for(bar_snapshot(s)));
}

void push_side_state(AppState& s) {
  if (!s.side || !s.side->view) return;
  std::string script = script_for(side_snapshot(s));
  if (script == s.side_cache) return;
  s.side->view->eval(script);
  s.side_cache = std::move(script);
}

void push_panel_state(AppState& s) {
  for (auto& t : s.tabs) {
    if (!t.is_panel) continue;
    if (t.view) t.view->eval(script_for(panel_snapshot(s)));
    return;
  }
}

void refresh_states(AppState& s) {
  push_bar_state(s);
  push_side_state(s);
  push_panel_state(s);
}

void forget_side_cache(AppState& s) { s.side_cache.clear(); }

}  // namespace vesk
