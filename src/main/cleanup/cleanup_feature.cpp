#include "main/cleanup/cleanup_feature.h"

#include <variant>

#include "cleanup/cleanup_file.h"
#include "cleanup/cleanup_texts.h"
#include "cleanup/keep.h"
#include "main/cleanup/cleanup_pass.h"
#include "main/ipc/toast.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"
#include "util/overloaded.h"

namespace vesk {

namespace {

// A change to the record is written this long after it happened.
constexpr Millis kRecordSaveDelay{2000};

TimePoint now_of(AppState& s) { return s.platform->loop().now(); }

bool quitting(const AppState& s) { return s.lifecycle.quit_deadline.has_value(); }

void arm(AppState& s, std::chrono::seconds delay) {
  arm_auto_clean(s.cleanup.auto_clean, now_of(s), delay, s.settings.autoclean, quitting(s));
}

// An address shown in a normal tab joins the record. Shown again while a
// pass runs, it stays there even if the pass took it: its data may be new.
void record(AppState& s, const Tab& t, const std::string& url) {
  if (t.ghost || t.is_panel) return;
  CleanupState& c = s.cleanup;
  if (record_visit(c.record, url, false) && !c.save_at) c.save_at = now_of(s) + kRecordSaveDelay;
  if (c.queue.running)
    if (auto origin = origin_to_record(url, false)) c.revisited.insert(*origin);
}

void shown(AppState& s, TabId id, const std::string& url) {
  Tab* t = find_tab(s, id);
  if (!t || t->is_panel || url.empty()) return;
  record(s, *t, url);
  std::string& before = s.cleanup.shown[id];
  if (leaves_site(before, url)) arm(s, kCleanAfterSiteLeft);
  before = url;
}

void push_all(AppState& s) {
  push_bar_state(s);
  push_panel_state(s);
}

void cmd_keep(AppState& s, const IpcMessage& m) {
  std::optional<std::string_view> typed;
  if (m.body.is_object() && m.body.contains("site") && m.body["site"].is_string())
    typed = m.body["site"].get_ref<const std::string&>();
  // The chip of a ghost tab keeps nothing: nothing of it is kept anyway.
  Tab* t = current_content_tab(s);
  std::string url = t && !t->ghost ? t->url : "";
  KeepDecision d = decide_keep(typed, url, flag_arg(m.body, "on"), s.settings.kept);
  std::visit(overloaded{
                 [&](const KeepChange& c) {
                   if (apply_keep(s.settings.kept, c)) (void)save_settings(s);
                   if (c.keep) {
                     toast(s, kept_toast(c.site));
                   } else {
                     toast(s, unkept_toast(c.site));
                     arm(s, kCleanAfterUnkeep);
                   }
                   push_all(s);
                 },
                 [&](const KeepRefused& r) { toast(s, r.toast); },
                 [](const KeepNothing&) {},
             },
             d);
}

void cmd_autoclean(AppState& s, const IpcMessage& m) {
  s.settings.autoclean = flag_arg(m.body, "on").value_or(true);
  (void)save_settings(s);
  push_panel_state(s);
}

void cmd_erasesite(AppState& s, const IpcMessage&) {
  Tab* t = current_content_tab(s);
  if (!t) return;
  std::string site = site_of_address(t->url);
  if (site.empty()) return;
  request_cleanup(s, erase_request(std::move(site)));
}

void cmd_cleannow(AppState& s, const IpcMessage&) { request_cleanup(s, sweep_request(PassKind::CleanNow)); }

constexpr Command kCommands[] = {
    {"keep", cmd_keep},
    {"autoclean", cmd_autoclean},
    {"erasesite", cmd_erasesite},
    {"cleannow", cmd_cleannow},
};

void start(AppState& s) {
  // A record that cannot be read whole was kept aside; what could be read
  // is still cleared.
  s.cleanup.record.origins = read_cleanup_file(s.data_dir.cleanup_file).origins;
  request_cleanup(s, sweep_request(PassKind::Start));
}

void on_event(AppState& s, UserEvent& event) {
  std::visit(overloaded{
                 [&](PageCommitted& e) { shown(s, e.tab, e.url); },
                 [&](PageLoad& e) { shown(s, e.tab, e.url); },
                 [&](SiteDataListed& e) { site_data_listed(s, e); },
                 [&](CleanupPlanned& e) { cleanup_planned(s, e); },
                 [&](SiteDataCleared& e) { site_data_cleared(s, e); },
                 [](auto&) {},
             },
             event);
}

std::optional<TimePoint> timer(AppState& s, TimePoint now) {
  CleanupState& c = s.cleanup;
  // An address the page changed by itself (its history, a fragment) counts
  // as shown too.
  if (Tab* t = active_tab(s); t && t->view) record(s, *t, t->url);
  if (auto_clean_due(c.auto_clean, now, s.settings.autoclean) && !quitting(s))
    request_cleanup(s, sweep_request(PassKind::Auto));
  if (c.save_at && now >= *c.save_at) save_cleanup_record(s);
  std::optional<TimePoint> next = auto_clean_wakeup(c.auto_clean);
  if (c.save_at && (!next || *c.save_at < *next)) next = c.save_at;
  return next;
}

void quit(AppState& s) {
  cancel_auto_clean(s.cleanup.auto_clean);
  // What was recorded is on disk before the pass: if the exit comes before
  // the engine is done, the next start clears it.
  save_cleanup_record(s);
  request_cleanup(s, sweep_request(PassKind::Quit));
}

bool busy(const AppState& s) { return cleanup_running(s); }

void bar_section(AppState& s, OrderedJson& j) { j["kept"] = s.settings.kept.contains(active_site(s)); }

// The site the panel's buttons act on: that of the page the person was on,
// also while the settings are open in their own tab.
std::string content_site(AppState& s) {
  Tab* t = current_content_tab(s);
  return t ? site_of_address(t->url) : "";
}

void panel_section(AppState& s, OrderedJson& j) {
  std::string site = content_site(s);
  j["site"] = site;
  j["siteKept"] = s.settings.kept.contains(site);
  j["kept"] = s.settings.kept;
  j["autoclean"] = s.settings.autoclean;
  j["lastClean"] = last_clean_json(s.cleanup.last, now_of(s));
}

}  // namespace

const Feature& cleanup_feature() {
  static constexpr Feature f{.commands = kCommands,
                             .start = start,
                             .on_event = on_event,
                             .timer = timer,
                             .quit = quit,
                             .busy = busy,
                             .bar = bar_section,
                             .panel = panel_section};
  return f;
}

void cleanup_tab_closed(AppState& s, TabId id) {
  s.cleanup.shown.erase(id);
  arm(s, kCleanAfterTabClosed);
}

}  // namespace vesk
