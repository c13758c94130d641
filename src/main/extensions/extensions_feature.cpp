/*
 * Handles the extension commands, the results of store work, and the extension parts of the bar
 * and panel snapshots. A command changes the settings, the extensions folder or the engine, then
 * pushes fresh state. Searches, installs and update checks are handed to the workers and return
 * through on_event. Flags in the shared extension state keep one install batch and one update
 * check going at a time. After a change to the extensions folder, forget_installed must run before
 * the list is read again, or the snapshots show the old one.
 */
#include "main/extensions/extensions_feature.h"

#include <algorithm>
#include <system_error>

#include "extensions/action_icon.h"
#include "extensions/details.h"
#include "extensions/ext_folders.h"
#include "extensions/extension_id.h"
#include "extensions/extension_storage.h"
#include "extensions/installed.h"
#include "extensions/package_fetch.h"
#include "extensions/site_access.h"
#include "extensions/store_events.h"
#include "extensions/store_update.h"
#include "main/extensions/ext_commands.h"
#include "main/extensions/ext_popup.h"
#include "main/extensions/ext_tabs.h"
#include "main/extensions/ext_downloads.h"
#include "main/app/shell_feature.h"
#include "main/extensions/ext_runtime.h"
#include "main/ipc/toast.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"
#include "settings/i18n/language.h"
#include "util/site.h"
#include "util/white_space.h"

namespace vesk {

namespace {

namespace fs = std::filesystem;

// Marks the folder dialog's answer, so on_event can tell it from file choices made for other
// purposes.
constexpr const char* kUnpackedPurpose = "extfolder";
constexpr const char* kFailed = "Échec : ";

struct Suggestion {
  const char* id;
  const char* name;
  const char* desc;
};
// The order has a meaning beyond display: an entry put at the front would become a default install
// and push the present second one out of the defaults.
constexpr Suggestion kSuggestions[] = {
    {"ddkjiahejlhfcafbddmgiahcphecmpfh", "uBlock Origin Lite", "bloque pubs et pisteurs"},
    {"mdjildafknihdffpkfmmpnpoiajfjnjd", "Consent-O-Matic", "refuse les bandeaux cookies"},
    {"eimadpbcbfnmbkopoojfekhnkhdbieeh", "Dark Reader", "mode sombre partout"},
    {"mnjggcdmjocbbbhaepdhchncahnbgone", "SponsorBlock", "saute les sponsors YouTube"},
    {"gebbhagfogifgggkldgodflihgfeippi", "Return YouTube Dislike", "remet les dislikes"},
};
// The first ones are installed at the first start.
constexpr std::size_t kDefaultCount = 2;

ExtensionsState& ext(AppState& s) { return s.extensions; }
const fs::path& ext_dir(const AppState& s) { return s.data_dir.extensions_dir; }

// A failed write is ignored; the settings in memory still hold for this run.
void save(AppState& s) { (void)save_settings(s); }

// Builds the open extension's detail again from its folder, or sets it to null when none is open
// or the open one is no longer installed. The panel snapshot sends the stored detail as it is, so
// call this after a change that affects it and before pushing the panel.
void update_details(AppState& s) {
  auto& e = ext(s);
  if (!e.open || !is_installed_id(s, *e.open)) {
    e.detail = nullptr;
    return;
  }
  std::optional<std::vector<std::string>> custom;
  if (auto it = s.settings.ext_sites.find(*e.open); it != s.settings.ext_sites.end()) custom = it->second;
  e.detail = extension_details(ext_dir(s) / *e.open, active_language(), custom);
  // The blocking rules the engine could not take, as its host noted them.
  if (e.detail.is_object() && s.web)
    if (auto notes = s.web->extensions().rule_notes(*e.open); !notes.empty()) e.detail["rules"] = notes;
}

// The id argument of a command, when it names an installed extension.
std::optional<std::string> installed_id_arg(AppState& s, const IpcMessage& m) {
  std::string id = text_arg(m.body, "id");
  if (!is_installed_id(s, id)) return std::nullopt;
  return id;
}

// Applies the site choice already stored in the settings: the manifest is rewritten, the cached
// list dropped, and a running extension loaded again. The settings are saved even when the rewrite
// fails, so the choice is kept and the message tells of the failure.
void apply_sites(AppState& s, const std::string& id) {
  std::optional<std::vector<std::string>> sites;
  if (auto it = s.settings.ext_sites.find(id); it != s.settings.ext_sites.end()) sites = it->second;
  auto done = apply_site_access(ext_dir(s) / id, sites);
  forget_installed(s);
  save(s);
  if (done) {
    // The running extension takes its new access at once: its scripts are
    // loaded again with the rewritten manifest.
    if (is_live(s, id)) {
      auto again = add_to_runtime(s, id, ext_dir(s) / id, !s.settings.disabled_exts.contains(id));
      ext(s).msg = again ? "Accès aux sites changé." : kFailed + again.error();
    } else {
      ext(s).msg = "Accès aux sites changé.";
    }
  } else {
    ext(s).msg = kFailed + done.error();
  }
  update_details(s);
  push_panel_state(s);
}

// ---- commands ----------------------------------------------------------------

void cmd_search(AppState& s, const IpcMessage& m) {
  std::string q(trim_white_space(text_arg(m.body, "q")));
  auto& e = ext(s);
  if (q.empty()) {
    e.found.reset();
    e.query.clear();
    return push_panel_state(s);
  }
  // Text that holds an extension id starts an install instead of a search, and leaves the current
  // query and results alone.
  if (auto id = parse_extension_id(q)) return install_extensions(s, {*id});
  // on_event compares this with the query carried by the results, so a late answer to an earlier
  // search is dropped.
  e.query = q;
  e.searching = true;
  e.found.reset();
  start_store_search(s.workers, s.proxy, q, active_language(), e.endpoints);
  push_panel_state(s);
}

void cmd_add(AppState& s, const IpcMessage& m) {
  auto id = parse_extension_id(text_arg(m.body, "input"));
  if (!id) {
    ext(s).msg = "Colle un lien du Chrome Web Store (ou l'ID de 32 lettres).";
    return push_panel_state(s);
  }
  install_extensions(s, {*id});
}

void cmd_del(AppState& s, const IpcMessage& m) {
  std::string id = text_arg(m.body, "id");
  // Just the shape of the id is tested, not whether it is installed, so the leftovers of an
  // extension whose folder has already gone can still be cleared.
  if (!is_extension_id(id)) return;
  if (s.popup && s.popup->extension == id) close_popup(s);
  // The popup and the running copy go before the folder, so the engine is not left running an
  // extension whose files are being deleted.
  unload_extension(s, id);
  auto removed = delete_extension_folder(ext_dir(s), id);
  forget_installed(s);
  // A staged update would bring the extension back at the next start.
  std::error_code ec;
  fs::remove_all(ext_dir(s) / (id + ".upd"), ec);
  fs::remove(extension_storage_file(s, id), ec);
  // Its storage.sync, alarms, menu items and install record: installed again, it starts afresh.
  for (const char* side : {"sync", "alarms", "menus", "install"}) fs::remove(extension_side_file(extension_storage_file(s, id), side), ec);
  auto& e = ext(s);
  e.msg = removed ? "Extension supprimée." : kFailed + removed.error();
  // From here on the settings and caches forget the extension whether or not its folder could be
  // deleted; a failure shows in the message alone.
  s.settings.disabled_exts.erase(id);
  s.settings.ext_sites.erase(id);
  std::erase(s.settings.pinned_exts, id);
  e.ready.erase(id);
  e.icon_cache.erase(id);
  // Closed before update_details runs, which then clears the detail as well.
  if (e.open == id) e.open.reset();
  update_details(s);
  save(s);
  refresh_states(s);
}

void cmd_toggle(AppState& s, const IpcMessage& m) {
  auto id = installed_id_arg(s, m);
  if (!id) return;
  // The new state is the reverse of the stored one: an id found among the disabled ones is being
  // switched on.
  bool enable = s.settings.disabled_exts.contains(*id);
  if (enable) s.settings.disabled_exts.erase(*id);
  else s.settings.disabled_exts.insert(*id);
  save(s);
  if (!enable && s.popup && s.popup->extension == *id) close_popup(s);
  // An extension that is not live has nothing to switch in the engine; its new setting is read at
  // the next load.
  if (is_live(s, *id)) s.web->extensions().enable(*id, enable);
  toast(s, enable ? "Extension activée" : "Extension désactivée");
  refresh_states(s);
}

// A missing x, or one that is not a number, gives no anchor, which is also what cmd_open passes.
std::optional<double> anchor_arg(const IpcMessage& m) {
  if (!m.body.is_object()) return std::nullopt;
  auto it = m.body.find("x");
  if (it == m.body.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// These three hand the id on as received, because toggle_popup and open_options_page check it
// themselves.
void cmd_popup(AppState& s, const IpcMessage& m) { toggle_popup(s, text_arg(m.body, "id"), anchor_arg(m)); }
void cmd_open(AppState& s, const IpcMessage& m) { toggle_popup(s, text_arg(m.body, "id"), std::nullopt); }
void cmd_options(AppState& s, const IpcMessage& m) { open_options_page(s, text_arg(m.body, "id")); }

void cmd_pin(AppState& s, const IpcMessage& m) {
  auto id = installed_id_arg(s, m);
  if (!id) return;
  auto& pins = s.settings.pinned_exts;
  // erase returns how many entries it removed. Zero means the extension was not pinned, so it is
  // added at the end; otherwise the erase has just unpinned it.
  if (std::erase(pins, *id) == 0) pins.push_back(*id);
  save(s);
  refresh_states(s);
}

void cmd_move(AppState& s, const IpcMessage& m) {
  auto& pins = s.settings.pinned_exts;
  auto it = std::find(pins.begin(), pins.end(), text_arg(m.body, "id"));
  if (it == pins.end()) return;
  // Without a whole number in dir the move is 0, and the pin is swapped with itself.
  long dir = 0;
  if (m.body.is_object())
    if (auto d = m.body.find("dir"); d != m.body.end() && d->is_number_integer()) dir = d->get<long>();
  // The two pins are swapped, not shifted. With A, B, C, moving C by -1 gives target 1 and A, C,
  // B; moving C by -2 gives C, B, A. Moving A by -1 gives target -1, which is out of range and
  // changes nothing.
  long target = (it - pins.begin()) + dir;
  if (target >= 0 && target < static_cast<long>(pins.size())) std::iter_swap(it, pins.begin() + target);
  save(s);
  refresh_states(s);
}

void cmd_details(AppState& s, const IpcMessage& m) {
  std::string id = text_arg(m.body, "id");
  auto& e = ext(s);
  // The open extension is tested before the folder is looked at, so its details can be closed even
  // when it is no longer installed.
  if (e.open == id) e.open.reset();
  else if (is_installed_id(s, id)) e.open = id;
  else return;
  update_details(s);
  push_panel_state(s);
}

void cmd_sites(AppState& s, const IpcMessage& m) {
  auto id = installed_id_arg(s, m);
  if (!id) return;
  // try_emplace keeps a list that is already there and otherwise starts an empty one. The other
  // branch removes the entry, so the sites listed in it are lost and must be added again.
  if (flag_arg(m.body, "all") == false) s.settings.ext_sites.try_emplace(*id);
  else s.settings.ext_sites.erase(*id);
  apply_sites(s, *id);
}

void cmd_siteadd(AppState& s, const IpcMessage& m) {
  auto id = installed_id_arg(s, m);
  if (!id) return;
  auto site = site_from_text(trim_white_space(text_arg(m.body, "site")));
  if (!site) return toast(s, "Site pas valide (ex : youtube.com).");
  // The entry is created when missing, so adding a first site to an extension without a limit also
  // limits it, to that one site.
  auto& list = s.settings.ext_sites[*id];
  // The list is kept sorted and free of duplicates. Adding a site already there changes nothing in
  // it, but the access is still applied again.
  if (std::find(list.begin(), list.end(), *site) == list.end()) {
    list.push_back(*site);
    std::sort(list.begin(), list.end());
  }
  apply_sites(s, *id);
}

void cmd_sitedel(AppState& s, const IpcMessage& m) {
  auto id = installed_id_arg(s, m);
  if (!id) return;
  // Erasing the last site leaves an empty list and not a missing entry, so the limit stays on.
  if (auto it = s.settings.ext_sites.find(*id); it != s.settings.ext_sites.end())
    std::erase(it->second, text_arg(m.body, "site"));
  apply_sites(s, *id);
}

// Starts one update check at a time. The updating flag is raised here and lowered by update_result
// at the last event, and a request in between is ignored. With no candidates it returns before
// raising the flag, since no event would come to lower it.
void check_updates(AppState& s, std::optional<std::string_view> only) {
  auto& e = ext(s);
  if (e.updating) return;
  auto candidates = update_candidates(installed_extensions(s), only);
  if (candidates.empty()) return;
  e.updating = true;
  e.update_failures = 0;
  e.msg = "Recherche de mises à jour…";
  push_panel_state(s);
  start_update_check(s.workers, s.proxy, std::move(candidates), ext_dir(s), e.endpoints);
}

void cmd_update(AppState& s, const IpcMessage& m) {
  std::optional<std::string> only;
  if (m.body.is_object())
    if (auto it = m.body.find("id"); it != m.body.end() && it->is_string()) only = it->get<std::string>();
  check_updates(s, only);
}

void cmd_unpacked(AppState& s, const IpcMessage&) {
  FileDialog dialog{translate("Dossier de l'extension (avec manifest.json)"), {}, DialogKind::Folder};
  // The callback holds the proxy rather than s and just posts an event; the import itself is done
  // in folder_chosen. A cancelled dialog posts an empty path, which folder_chosen ignores.
  ProxyPtr proxy = s.proxy;
  s.platform->system().choose_file(dialog, [proxy](std::optional<fs::path> f) {
    proxy->post(FileChosen{kUnpackedPurpose, f ? std::optional<std::string>(f->string()) : std::nullopt});
  });
}

void cmd_folder(AppState& s, const IpcMessage& m) {
  auto id = installed_id_arg(s, m);
  if (!id) return;
  s.platform->system().open_with_default(ext_dir(s) / *id);
}

void cmd_store(AppState& s, const IpcMessage& m) {
  std::string id = text_arg(m.body, "id");
  // Text that merely contains an id, such as a store link, does not equal the parsed id and is
  // turned away, so the address is built from a bare id.
  if (parse_extension_id(id) != id) return;
  open_url(s, store_detail_url(id, ext(s).endpoints), false);
}

constexpr Command kCommands[] = {
    {"ext.search", cmd_search},   {"ext.add", cmd_add},         {"ext.update", cmd_update},
    {"ext.store", cmd_store},     {"ext.del", cmd_del},         {"ext.toggle", cmd_toggle},
    {"ext.popup", cmd_popup},     {"ext.open", cmd_open},       {"ext.options", cmd_options},
    {"ext.pin", cmd_pin},         {"ext.move", cmd_move},       {"ext.details", cmd_details},
    {"ext.sites", cmd_sites},     {"ext.siteadd", cmd_siteadd}, {"ext.sitedel", cmd_sitedel},
    {"ext.folder", cmd_folder},   {"ext.unpacked", cmd_unpacked},
    {"key.ext:*", cmd_extension_shortcut},
};

// ---- events ------------------------------------------------------------------

// One extension installed (from the store or a folder), or why not. A
// quiet failure is told in the panel only.
void installed_one(AppState& s, const Result<std::string>& result, bool quiet = false) {
  auto& e = ext(s);
  forget_installed(s);
  if (!result) {
    e.msg = kFailed + result.error();
  } else {
    fs::path folder = *result;
    // The install result is a path, and the name of its last folder is the extension's id. It is
    // checked again here before it is used as a key in the settings.
    std::string id = folder.filename().string();
    if (!is_installed_id(s, id)) {
      e.msg = std::string(kFailed) + "ID invalide";
    } else {
      // An install switches the extension on, even if it was disabled before.
      s.settings.disabled_exts.erase(id);
      save(s);
      // Limited to the person's sites before it runs, or not run at all.
      Result<void> limited;
      // With no stored site list, limited keeps its default value, a success, and the extension is
      // loaded without a limit.
      if (auto it = s.settings.ext_sites.find(id); it != s.settings.ext_sites.end())
        limited = apply_site_access(folder, it->second);
      // The former copy and its cached icon go, so neither outlasts the files that were just
      // replaced. If the limit could not be applied, the extension therefore stays unloaded.
      unload_extension(s, id);
      e.icon_cache.erase(id);
      // Success is told once the engine runs it, not when it was asked to.
      auto added = limited ? add_to_runtime(s, id, folder, true) : Result<void>(fail(limited.error()));
      e.msg = added ? "Extension ajoutée et active. Recharge les pages déjà ouvertes." : kFailed + added.error();
    }
  }
  update_details(s);
  if (!quiet || result) toast(s, e.msg);
  refresh_states(s);
}

// The default extensions are dealt with once the store has answered; a
// first start without the network asks again at a later start.
void default_installed(AppState& s, const ExtInstalled& event) {
  auto& e = ext(s);
  // One answer from the store is enough for the whole batch: if the first of two installs is
  // unreachable and the second is answered, the first run counts as done. If both are unreachable,
  // first_run_done stays false and the next start asks again.
  if (!event.unreachable) e.defaults_reached = true;
  if (!event.last) return;
  e.defaults_batch = false;
  if (!e.defaults_reached) return;
  s.settings.first_run_done = true;
  save(s);
}

void batch_result(AppState& s, const ExtInstalled& event) {
  auto& e = ext(s);
  // Read before default_installed, which clears the flag at the last event; read afterwards, an
  // unreachable last install would be announced with a toast.
  bool defaults = e.defaults_batch;
  if (defaults) default_installed(s, event);
  // Lowered before installed_one pushes the new state, so the panel does not show the finished
  // batch as still running.
  if (event.last) e.busy = false;
  // Without the network the default extensions are asked for again later:
  // no failure to show for them now.
  installed_one(s, event.result, defaults && event.unreachable);
}

void update_result(AppState& s, const ExtUpdateResult& event) {
  auto& e = ext(s);
  // A staged update is not running yet: it is noted in ready, which the panel shows, and a restart
  // is asked for. Outcomes that are neither failed nor staged leave no trace here.
  UpdateOutcome o = update_outcome_of(event);
  if (o.kind == UpdateOutcome::Kind::Failed) {
    ++e.update_failures;
  } else if (o.kind == UpdateOutcome::Kind::Staged) {
    e.ready[o.id] = o.text;
    e.restart = true;
  }
  if (event.last) {
    e.updating = false;
    // Ready updates come before failures in the message. The ready map also keeps what earlier
    // checks of this run staged, so a later check that finds nothing new still asks for a restart.
    e.msg = !e.ready.empty()            ? "Mises à jour prêtes : redémarre vesk pour les installer."
            : e.update_failures > 0     ? "Vérification impossible pour certaines extensions."
                                        : "Tout est à jour.";
    toast(s, e.msg);
  }
  push_panel_state(s);
}

void folder_chosen(AppState& s, const FileChosen& chosen) {
  if (!chosen.path) return;
  fs::path folder = *chosen.path;
  std::error_code ec;
  if (!fs::is_regular_file(folder / "manifest.json", ec)) {
    ext(s).msg = std::string(kFailed) + translate("Ce dossier n'a pas de manifest.json.");
    return push_panel_state(s);
  }
  // The folder has a manifest at this point, but the import can still refuse it, and its error
  // goes to the panel.
  auto imported = import_unpacked_folder(folder, ext_dir(s));
  if (!imported) {
    ext(s).msg = kFailed + imported.error();
    return push_panel_state(s);
  }
  // From here a folder is treated like a store install: same id check, site limit, load and
  // message.
  installed_one(s, imported->string());
}

// backgrounds_due is both the deadline and the sign that backgrounds are held. It is cleared at
// the first release, so the page loads that follow return at once and the engine is told a single
// time.
void release_backgrounds(AppState& s) {
  if (!ext(s).backgrounds_due) return;
  ext(s).backgrounds_due.reset();
  if (s.web) s.web->extensions().hold_backgrounds(false);
}

void on_event(AppState& s, UserEvent& event) {
  // The first page to finish loading, or to fail, ends the hold set in start; the timer ends it if
  // neither happens in time.
  if (auto* load = std::get_if<PageLoad>(&event); load && !load->started) return release_backgrounds(s);
  if (std::holds_alternative<LoadFailed>(event)) return release_backgrounds(s);
  if (auto* e = std::get_if<ExtInstalled>(&event)) return batch_result(s, *e);
  if (auto* e = std::get_if<StoreResults>(&event)) {
    if (e->query != ext(s).query) return;
    ext(s).searching = false;
    ext(s).found = store_hits_of(*e);
    return push_panel_state(s);
  }
  if (auto* e = std::get_if<ExtUpdateResult>(&event)) return update_result(s, *e);
  if (auto* e = std::get_if<FileChosen>(&event); e && e->purpose == kUnpackedPurpose) folder_chosen(s, *e);
}

// ---- snapshots ---------------------------------------------------------------

void bar_section(AppState& s, OrderedJson& j) {
  // The bar is drawn again after every change of the tab list and of the
  // active tab: the extensions hear of them now, before their buttons are
  // drawn (the active tab's own badge, say).
  notice_tab_changes(s);
  // So is it after every change of the download list.
  notice_download_changes(s);
  OrderedJson pinned = OrderedJson::array();
  const auto& list = installed_extensions(s);
  // Buttons follow the order of the pins. A pin whose extension is missing or disabled is skipped
  // but stays in the settings, so it returns to its place when the extension does.
  for (const std::string& id : s.settings.pinned_exts) {
    auto it = std::find_if(list.begin(), list.end(), [&](const ExtensionInfo& e) { return e.id == id; });
    if (it == list.end() || s.settings.disabled_exts.contains(id)) continue;
    // The icon is read from the folder once. An extension without one is remembered too, as an
    // empty value, so it is not read again at each redraw. Installing or deleting the extension
    // drops the entry.
    auto [icon, fresh] = ext(s).icon_cache.try_emplace(id);
    if (fresh) icon->second = action_icon_data_url(it->dir);
    OrderedJson button = {{"id", id}, {"name", it->name}, {"icon", icon->second.value_or("")},
                          {"open", s.popup.has_value() && s.popup->extension == id}};
    // What the extension set while running replaces the defaults above, field by field; an empty
    // field leaves the default or is left out. A hidden button is dropped although it is pinned.
    if (const ActionLook* look = action_look(s, id)) {
      if (look->hidden) continue;
      if (!look->title.empty()) button["title"] = look->title;
      if (!look->icon.empty()) button["icon"] = look->icon;
      if (!look->badge.empty()) button["badge"] = look->badge;
      if (!look->badge_color.empty()) button["badgeColor"] = look->badge_color;
    }
    pinned.push_back(std::move(button));
  }
  j["pinned"] = std::move(pinned);
}

void panel_section(AppState& s, OrderedJson& j) {
  auto& e = ext(s);
  const auto& list = installed_extensions(s);
  OrderedJson items = OrderedJson::array(), local = OrderedJson::array();
  // Gathered in the loop below, then used to mark which suggestions and search hits are already
  // installed.
  std::set<std::string> ids;
  for (const ExtensionInfo& x : list) {
    ids.insert(x.id);
    bool pinned = std::find(s.settings.pinned_exts.begin(), s.settings.pinned_exts.end(), x.id) !=
                  s.settings.pinned_exts.end();
    items.push_back({{"id", x.id}, {"name", x.name}, {"version", x.version},
                     {"enabled", !s.settings.disabled_exts.contains(x.id)}, {"popup", !x.popup.empty()},
                     {"options", !x.options.empty()}, {"live", is_live(s, x.id)}, {"pinned", pinned}});
    if (is_local_extension(x.dir)) local.push_back(x.id);
  }
  OrderedJson popular = OrderedJson::array();
  for (const Suggestion& p : kSuggestions)
    popular.push_back({{"id", p.id}, {"name", p.name}, {"desc", p.desc}, {"installed", ids.contains(p.id)}});
  // The panel gets one of three shapes: null when there is no result to show, a list of hits
  // (perhaps empty), or the error as text.
  OrderedJson found = nullptr;
  if (e.found) {
    if (*e.found) {
      found = OrderedJson::array();
      for (const StoreHit& h : **e.found)
        found.push_back({{"id", h.id}, {"name", h.name}, {"icon", h.icon}, {"installed", ids.contains(h.id)}});
    } else {
      found = e.found->error();
    }
  }
  OrderedJson ready = OrderedJson::object();
  for (const auto& [id, version] : e.ready) ready[id] = version;
  j["ext"] = {{"installed", std::move(items)}, {"popular", std::move(popular)}, {"query", e.query},
              {"found", std::move(found)}, {"searching", e.searching}, {"busy", e.busy}, {"msg", e.msg},
              {"restart", e.restart}, {"open", e.open ? OrderedJson(*e.open) : OrderedJson()},
              {"detail", OrderedJson::parse(e.detail.dump())}, {"updating", e.updating},
              {"ready", std::move(ready)}, {"local", std::move(local)}, {"pins", s.settings.pinned_exts}};
}

void start(AppState& s) {
  // An origin from the environment replaces the store endpoints when loopback_store_endpoints
  // accepts it; otherwise they stay as they are. This is settled before a search or install reads
  // them.
  if (auto origin = s.platform->system().env(kStoreOriginVariable))
    if (auto local = loopback_store_endpoints(*origin)) ext(s).endpoints = *local;
  // The hold comes before the extensions are loaded below, or their backgrounds could start ahead
  // of the first page. The deadline makes sure they are released even if no page finishes.
  if (s.web) {
    s.web->extensions().hold_backgrounds(true);
    ext(s).backgrounds_due = s.platform->loop().now() + kBarAtLatest;
  }
  load_installed_extensions(s);
  connect_extension_tabs(s);
  connect_extension_downloads(s);
  // Nothing is installed here: the flag is picked up by ask_for_defaults when the timer runs.
  ext(s).defaults_due = !s.settings.first_run_done;
}

constexpr Millis kDefaultsRetry{1000};

// The default extensions of the first start, once the browser runs.
std::optional<TimePoint> ask_for_defaults(AppState& s, TimePoint now) {
  // Returns when to try again, or nothing once the request has been dealt with for this run.
  auto& e = ext(s);
  if (!e.defaults_due) return std::nullopt;
  if (e.busy) return now + kDefaultsRetry;  // one install batch at a time
  // Cleared before the install starts, so the defaults are asked for once in a run, whatever the
  // outcome.
  e.defaults_due = false;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < kDefaultCount; ++i)
    if (!is_installed_id(s, kSuggestions[i].id)) ids.emplace_back(kSuggestions[i].id);
  // With the defaults already installed there is no store answer to wait for, so the first run is
  // marked as done right away.
  if (ids.empty()) {
    s.settings.first_run_done = true;
    save(s);
    return std::nullopt;
  }
  // No batch is running and ids is not empty, so this call does start one, and the two flags below
  // describe that batch.
  install_extensions(s, std::move(ids));
  e.defaults_batch = true;
  e.defaults_reached = false;
  return std::nullopt;
}

std::optional<TimePoint> timer(AppState& s, TimePoint now) {
  // A reference, not a copy: once release_backgrounds has reset the deadline, the test below sees
  // that none is left.
  auto& due = ext(s).backgrounds_due;
  if (due && now >= *due) release_backgrounds(s);
  std::optional<TimePoint> next = ask_for_defaults(s, now);
  // The earlier of the two times wins: with a retry due in 1000 ms and the deadline in 300 ms, the
  // next call is asked for in 300 ms. With neither, no time is returned.
  if (due) next = next ? std::min(*next, *due) : *due;
  return next;
}

}  // namespace

void install_extensions(AppState& s, std::vector<std::string> ids) {
  auto& e = ext(s);
  // A request made while a batch is running is dropped, not queued. The flag raised below is
  // lowered by batch_result at the batch's last event.
  if (e.busy || ids.empty()) return;
  e.busy = true;
  e.msg = "Téléchargement...";
  push_panel_state(s);
  start_install(s.workers, s.proxy, std::move(ids), ext_dir(s), e.endpoints);
}

const Feature& extensions_feature() {
  // Static, so the reference returned stays valid for the whole run.
  static constexpr Feature f{.commands = kCommands,
                             .start = start,
                             .on_event = on_event,
                             .timer = timer,
                             .bar = bar_section,
                             .panel = panel_section};
  return f;
}

}  // namespace vesk
