/*
 * Moves logins between web pages and the password vault. A message from a page is matched to its
 * tab, rate limited, decoded and passed to one handler, which may create a save offer, remember a
 * first step, or send a script back through eval_login. The offer in s.vault is shared: the bar
 * and the panel show it, and the login.save, login.dismiss and login.never commands settle it.
 * When the vault has to be unlocked first, the request is noted in pending_save or unlock_from,
 * and login_after_unlock completes it.
 */
#include "main/vault/login_feature.h"

#include <variant>

#include "main/ipc/toast.h"
#include "main/pages/scripts.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"
#include "util/address.h"
#include "util/overloaded.h"
#include "util/site.h"
#include "vault/vault_commands.h"

namespace vesk {

namespace {

TimePoint now_of(AppState& s) { return s.platform->loop().now(); }

// The site of a tab is that of its own address, never that of the frame
// that spoke.
std::string site_of_tab(const Tab& t) {
  // An address without a host gives an empty site, which on_fillpick refuses.
  auto host = host_of(t.url);
  return host ? site_of(*host) : "";
}

void push_all(AppState& s) {
  push_bar_state(s);
  push_panel_state(s);
}

// Passwords arrive in message text: the copy read from it is wiped.
struct WipedText {
  std::string text;
  // Runs on each way out of the scope, early returns included.
  ~WipedText() { wipe_string(text); }
};

void on_login(AppState& s, const Tab& t, const Json& body) {
  WipedText pass{text_arg(body, "pass")};
  auto offer = offer_for_login(s.vault.session, site_of_tab(t), text_arg(body, "user"), pass.text,
                               s.settings.never_save, s.vault.first_step, t.id, now_of(s));
  // Without a new offer, an earlier one stays as it is.
  if (!offer) return;
  s.vault.offer = std::move(*offer);
  push_all(s);
}

void send_drop_down(AppState& s, Tab& t) {
  if (!t.view) return;
  if (auto script = drop_down_script(s.vault.session, site_of_tab(t))) t.view->eval_login(*script);
}

void on_fillpick(AppState& s, Tab& t, const Json& body) {
  VaultState& v = s.vault.session;
  v.last_activity = now_of(s);
  const std::string site = site_of_tab(t);
  const Entry* e = find_entry(v.entries, entry_id_from_arg(body.is_object() && body.contains("id") ? body["id"] : Json()));
  // The id comes from the page, so the entry must also belong to the tab's own site: an entry for
  // one site picked from a tab on another is not filled. The empty-site test keeps two empty sites
  // from counting as a match.
  if (!v.unlocked || !e || site.empty() || e->site != site) return;
  fill_in_tab(t, *e);
}

void on_unlock(AppState& s, const Tab& t) {
  // Remembered because the panel is about to open; login_after_unlock uses it to find the asking
  // page again.
  s.vault.unlock_from = t.id;
  open_panel(s, "coffre");
}

void on_message(AppState& s, LoginMessage& m) {
  Tab* t = find_tab(s, m.tab);
  // Ghost tabs and the settings panel take no part in the password manager, and a message for a
  // tab that has gone is dropped.
  if (!t || t->ghost || t->is_panel) return;
  // A page that floods the password manager goes at a person's pace.
  if (!s.vault.login_rate[t->id].allow(now_of(s))) return;
  WipedText raw{std::move(m.body)};
  IpcMessage msg = decode_message(IpcMessage::Kind::Page, t->id, raw.text);
  if (msg.name == "login") on_login(s, *t, msg.body);
  else if (msg.name == "loginuser") {
    // If this gives no step, the one remembered before is kept.
    if (auto step = first_step(site_of_tab(*t), text_arg(msg.body, "user"), t->id, now_of(s))) s.vault.first_step = step;
  } else if (msg.name == "fillreq") send_drop_down(s, *t);
  else if (msg.name == "fillpick") on_fillpick(s, *t, msg.body);
  else if (msg.name == "unlock") on_unlock(s, *t);
  // The decoded JSON has its own copy of the password, apart from the raw text. It is wiped
  // through a reference, since a get by value would only wipe a further copy.
  if (msg.body.is_object() && msg.body.contains("pass") && msg.body["pass"].is_string())
    wipe_string(msg.body["pass"].get_ref<std::string&>());
}

// Saves the offer as vault.add does.
void save_offer(AppState& s) {
  VaultState& v = s.vault.session;
  // Cleared before the offer is looked at, so a waiting save is used up even when there is no
  // offer left or the save fails.
  v.pending_save = false;
  if (!s.vault.offer) return;
  // Taken out of the shared state first, so the push at the end no longer shows it, whatever the
  // outcome.
  LoginOffer offer = std::move(*s.vault.offer);
  s.vault.offer.reset();
  VaultOutcome out = vault_add(v, offer.site, offer.user, offer.pass.view(), s.platform->secret_store(), now_of(s),
                               unix_micros_now());
  if (out.keep_site) {
    // insert().second is true only for a site not kept before; the settings file is written just
    // in that case.
    const bool newly_kept = s.settings.kept.insert(*out.keep_site).second;
    if (newly_kept) (void)save_settings(s);
    toast(s, offer_saved_toast(offer.site, offer.update, newly_kept));
  } else if (v.vault_error) {
    toast(s, *v.vault_error);
  }
  push_all(s);
}

void cmd_save(AppState& s, const IpcMessage&) {
  if (!s.vault.offer) return;
  if (s.vault.session.unlocked) return save_offer(s);
  // The offer stays in place while the vault is locked; login_after_unlock sees this flag and
  // calls save_offer.
  s.vault.session.pending_save = true;
  open_panel(s, "coffre");
}

void cmd_dismiss(AppState& s, const IpcMessage&) {
  s.vault.offer.reset();
  // Otherwise a later unlock would still act as if a save were waiting.
  s.vault.session.pending_save = false;
  push_all(s);
}

void cmd_never(AppState& s, const IpcMessage&) {
  s.vault.session.pending_save = false;
  if (s.vault.offer) {
    // Copied because the reset on the next line destroys the offer that holds the string.
    const std::string site = s.vault.offer->site;
    s.vault.offer.reset();
    auto& never = s.settings.never_save;
    // Keeps the list free of duplicates when the site is already refused.
    if (std::ranges::find(never, site) == never.end()) never.push_back(site);
    (void)save_settings(s);
    toast(s, "vesk ne proposera plus d'enregistrer sur " + site);
  }
  push_all(s);
}

void cmd_neverdel(AppState& s, const IpcMessage& m) {
  std::erase(s.settings.never_save, text_arg(m.body, "site"));
  (void)save_settings(s);
  push_all(s);
}

constexpr Command kCommands[] = {
    {"login.save", cmd_save},
    {"login.dismiss", cmd_dismiss},
    {"login.never", cmd_never},
    {"login.neverdel", cmd_neverdel},
};

void on_event(AppState& s, UserEvent& event) {
  if (auto* m = std::get_if<LoginMessage>(&event)) on_message(s, *m);
}

// Gives JSON null when there is no offer. The password is left out: the interface gets only the
// site, the user name and the update flag.
OrderedJson offer_json(const AppState& s) {
  if (!s.vault.offer) return nullptr;
  return {{"site", s.vault.offer->site}, {"user", s.vault.offer->user}, {"update", s.vault.offer->update}};
}

void bar_section(AppState& s, OrderedJson& j) { j["login"] = offer_json(s); }
void panel_section(AppState& s, OrderedJson& j) { j["login"] = offer_json(s); }

}  // namespace

const Feature& login_feature() {
  static constexpr Feature f{.commands = kCommands, .on_event = on_event, .bar = bar_section, .panel = panel_section};
  return f;
}

void login_after_unlock(AppState& s) {
  Tab* panel = active_tab(s);
  const bool panel_shown = panel && panel->is_panel;
  // Read before save_offer, which clears the flag; the last branch still needs the old value.
  const bool had_pending_save = s.vault.session.pending_save;
  if (had_pending_save) save_offer(s);
  if (s.vault.unlock_from) {
    Tab* t = find_tab(s, *s.vault.unlock_from);
    // Used up even if the tab has been closed since, so a later unlock does not come back to it.
    s.vault.unlock_from.reset();
    if (!t) return;
    // The tab comes to the front only if the panel was there. If the person has moved to another
    // tab, the page gets its drop-down without a switch.
    if (panel_shown) select_tab(s, t->id, true);
    send_drop_down(s, *t);
  } else if (had_pending_save && panel_shown && s.tabs.last_content_tab) {
    // With only a save waiting, there is no asking page, so the way back is to the last content
    // tab.
    select_tab(s, *s.tabs.last_content_tab, true);
  }
}

void fill_in_tab(Tab& tab, const Entry& entry) {
  if (!tab.view) return;
  std::string script = fill_script(entry.user.view(), entry.pass.view());
  tab.view->eval_login(script);
  // The script contains the password in plain text, so it is wiped once it has been handed to the
  // view.
  wipe_string(script);
}

}  // namespace vesk
