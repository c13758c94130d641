#include "main/favs/favs_feature.h"

#include "favs/favs_file.h"
#include "favs/icon_files.h"
#include "favs/site_icon.h"
#include "main/default_browser/default_browser_feature.h"
#include "main/ipc/toast.h"
#include "main/pages/internal_pages.h"
#include "main/server/internal_urls.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"
#include "util/address.h"
#include "util/text.h"
#include "util/url/url.h"

namespace vesk {

namespace {

std::filesystem::path favs_file(const AppState& s) { return s.data_dir.root / "favoris.json"; }
std::filesystem::path icons_dir(const AppState& s) { return s.data_dir.root / "icones"; }

// Where a favourite may take a tab: pages, never a script or an inline
// document (the file is one a restore can supply).
bool is_openable(std::string_view url) {
  auto u = parse_url(url);
  return u && (u->scheme == "http" || u->scheme == "https" || u->scheme == "file");
}

void save_favs(AppState& s) {
  s.favourites.save_at.reset();
  for (const std::string& icon : drop_unused(s.favourites.favs)) remove_icon(icons_dir(s), icon);
  (void)save_favs_file(favs_file(s), s.favourites.favs);  // the next change writes it again
  render_internal_pages(s, false);
  push_bar_state(s);
  push_side_state(s);
  push_panel_state(s);
}

// Start-up work waits this long: the first page comes first.
constexpr Millis kStartIconsDelay{3000};

// Fetches the icons of the given entries one after the other on one worker,
// so that a long list never means a thread per entry.
void fetch_icons(AppState& s, const std::vector<Fav*>& favs) {
  if (favs.empty()) return;
  std::vector<std::pair<std::uint32_t, std::string>> jobs;
  for (Fav* f : favs) {
    f->tried = true;
    jobs.emplace_back(f->id, f->url);
  }
  ProxyPtr proxy = s.proxy;
  SiteIconFetch fetch = s.favourites.fetch ? s.favourites.fetch
                                           : [](const std::string& url) { return fetch_site_icon(url); };
  s.workers.run([proxy, fetch, jobs = std::move(jobs)] {
    for (const auto& [id, url] : jobs)
      if (!proxy->post(FavIconFetched{id, fetch(url)})) return;  // the program is closing
  });
}

void fetch_icon(AppState& s, Fav& fav) { fetch_icons(s, {&fav}); }

// The tab a favourite can be made of: a normal tab showing a page.
Tab* starrable_tab(AppState& s) {
  Tab* t = active_tab(s);
  if (!t || t->ghost || t->is_panel || t->url.empty() || is_internal_url(t->url)) return nullptr;
  return t;
}

OrderedJson fav_state(AppState& s) {
  Tab* t = starrable_tab(s);
  Fav* f = t ? favs_find_by_url(s.favourites.favs, t->url) : nullptr;
  return {{"can", t != nullptr}, {"on", f != nullptr && f->star}};
}

void cmd_toggle(AppState& s, const IpcMessage&) {
  Tab* t = starrable_tab(s);
  if (!t) return;
  if (Fav* f = favs_find_by_url(s.favourites.favs, t->url)) {
    f->star = !f->star;
    toast(s, f->star ? "Ajouté aux favoris" : "Retiré des favoris");
  } else {
    std::uint32_t id = favs_add(s.favourites.favs, t->title, t->url, true, false);
    fetch_icon(s, *favs_find(s.favourites.favs, id));
    toast(s, "Ajouté aux favoris");
  }
  save_favs(s);
}

void cmd_open(AppState& s, const IpcMessage& m) {
  Fav* f = favs_find(s.favourites.favs, id_arg(m.body, "id"));
  if (!f || !is_openable(f->url)) return;
  std::string url = f->url;
  Tab* t = active_tab(s);
  if (flag_arg(m.body, "newtab").value_or(false) || !t || t->is_panel || !t->view) {
    open_url(s, url, false);
    return;
  }
  t->view->load_url(url);
  t->url = url;
  t->view->focus();
  push_bar_state(s);
}

void cmd_edit(AppState& s, const IpcMessage& m) {
  if (Fav* f = favs_find(s.favourites.favs, id_arg(m.body, "id"))) f->name = display_name(text_arg(m.body, "name"), f->url);
  save_favs(s);
}

void cmd_del(AppState& s, const IpcMessage& m) {
  if (Fav* f = favs_find(s.favourites.favs, id_arg(m.body, "id"))) f->star = false;
  save_favs(s);
}

void cmd_home(AppState& s, const IpcMessage& m) {
  bool on = flag_arg(m.body, "on").value_or(false);
  if (on && home_count(s.favourites.favs) >= kHomeMax) {
    toast(s, "L'accueil est plein");
  } else if (Fav* f = favs_find(s.favourites.favs, id_arg(m.body, "id"))) {
    f->home = on;
  }
  save_favs(s);
}

// The start page's own messages: only the start page sends them, never the
// bar or the panel.
bool from_start_page(const IpcMessage& m) { return m.kind == IpcMessage::Kind::Page; }

void home_remove(AppState& s, const IpcMessage& m) {
  if (!from_start_page(m)) return;
  if (Fav* f = favs_find(s.favourites.favs, id_arg(m.body, "id"))) f->home = false;
  save_favs(s);
}

void home_move(AppState& s, const IpcMessage& m) {
  if (!from_start_page(m)) return;
  std::optional<std::uint32_t> before;
  if (m.body.is_object() && m.body.contains("before") && !m.body["before"].is_null())
    before = id_arg(m.body, "before");
  favs_move(s.favourites.favs, id_arg(m.body, "id"), before);
  save_favs(s);
}

void home_add(AppState& s, const IpcMessage& m) {
  if (!from_start_page(m)) return;
  auto url = normalize_address(text_arg(m.body, "url"));
  if (!url) return toast(s, "Adresse pas valide");
  if (home_count(s.favourites.favs) >= kHomeMax) return toast(s, "L'accueil est plein");
  std::string name = text_arg(m.body, "name");
  Fav* f = favs_find_by_url(s.favourites.favs, *url);
  if (f) {
    f->home = true;
    if (!typed_name(name, kFavNameMax).empty()) f->name = display_name(name, *url);
  } else {
    f = favs_find(s.favourites.favs, favs_add(s.favourites.favs, name, *url, false, true));
  }
  if (f->icon.empty()) fetch_icon(s, *f);
  save_favs(s);
}

void home_edit(AppState& s, const IpcMessage& m) {
  if (!from_start_page(m)) return;
  auto url = normalize_address(text_arg(m.body, "url"));
  if (!url) return toast(s, "Adresse pas valide");
  if (Fav* f = favs_find(s.favourites.favs, id_arg(m.body, "id"))) {
    f->name = display_name(text_arg(m.body, "name"), *url);
    bool moved = f->url != *url;
    f->url = *url;
    if (moved) fetch_icon(s, *f);
  }
  save_favs(s);
}

// How long a found-nothing result waits to be written, so that a long list
// of them is one save.
constexpr Millis kTriedSaveDelay{1000};

void icon_fetched(AppState& s, FavIconFetched& e) {
  Fav* f = favs_find(s.favourites.favs, static_cast<std::uint32_t>(e.fav));
  if (f && e.icon) {
    std::string name = icon_name("", f->id, e.icon->extension);
    if (store_icon(icons_dir(s), name, e.icon->bytes)) {
      if (f->icon != name) remove_icon(icons_dir(s), f->icon);
      f->icon = name;
      return save_favs(s);
    }
  }
  // Nothing to show: only `tried` is to be kept.
  if (!s.favourites.save_at) s.favourites.save_at = s.platform->loop().now() + kTriedSaveDelay;
}

void on_event(AppState& s, UserEvent& e) {
  if (auto* fetched = std::get_if<FavIconFetched>(&e)) icon_fetched(s, *fetched);
}

void start(AppState& s) {
  s.favourites.favs = read_favs_file(favs_file(s)).favs;
  s.favourites.icons_at = s.platform->loop().now() + kStartIconsDelay;
}

// The icons never looked for, once the window is up; the file, once fetches
// that found nothing have come back.
std::optional<TimePoint> timer(AppState& s, TimePoint now) {
  if (s.favourites.save_at && now >= *s.favourites.save_at) {
    s.favourites.save_at.reset();
    (void)save_favs_file(favs_file(s), s.favourites.favs);
  }
  if (s.favourites.icons_at && now >= *s.favourites.icons_at) {
    s.favourites.icons_at.reset();
    std::vector<Fav*> untried;
    for (Fav& f : s.favourites.favs.list)
      if (!f.tried) untried.push_back(&f);
    fetch_icons(s, untried);
  }
  if (!s.favourites.icons_at) return s.favourites.save_at;
  if (!s.favourites.save_at) return s.favourites.icons_at;
  return std::min(*s.favourites.icons_at, *s.favourites.save_at);
}

void bar_section(AppState& s, OrderedJson& j) { j["fav"] = fav_state(s); }

void panel_section(AppState& s, OrderedJson& j) {
  OrderedJson list = OrderedJson::array();
  for (const Fav& f : s.favourites.favs.list)
    if (f.star) list.push_back({{"id", f.id}, {"name", f.name}, {"url", f.url}, {"icon", f.icon}, {"home", f.home}});
  j["favs"] = std::move(list);
  j["fav"] = fav_state(s);
}

constexpr Command kCommands[] = {
    {"fav.toggle", cmd_toggle}, {"key.fav", cmd_toggle}, {"fav.open", cmd_open},
    {"fav.edit", cmd_edit},     {"fav.del", cmd_del},    {"fav.home", cmd_home},
    {"home.add", home_add},     {"home.edit", home_edit}, {"home.move", home_move},
    {"home.remove", home_remove},
};

}  // namespace

OrderedJson home_json(const AppState& s) {
  OrderedJson favs = OrderedJson::array();
  for (const Fav& f : s.favourites.favs.list)
    if (f.home) favs.push_back({{"id", f.id}, {"name", f.name}, {"url", f.url}, {"icon", f.icon}});
  // The start page asks once, while vesk is not the default and the person
  // has not said no.
  return {{"favs", std::move(favs)}, {"dflt", s.settings.default_ask && !is_default_browser(s)}, {"max", kHomeMax}};
}

const Feature& favourites_feature() {
  static constexpr Feature f{.commands = kCommands,
                             .start = start,
                             .on_event = on_event,
                             .timer = timer,
                             .bar = bar_section,
                             .panel = panel_section};
  return f;
}

}  // namespace vesk
