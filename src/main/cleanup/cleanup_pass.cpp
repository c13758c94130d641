#include "main/cleanup/cleanup_pass.h"

#include "cleanup/cleanup_file.h"
#include "cleanup/cleanup_texts.h"
#include "main/ipc/toast.h"
#include "main/state/snapshots.h"

namespace vesk {

namespace {

void start_pass(AppState& s) {
  CleanupState& c = s.cleanup;
  c.plan.reset();
  c.revisited.clear();
  const std::uint64_t id = ++c.pass;
  ProxyPtr proxy = s.proxy;
  s.web->list_site_data([proxy, id](std::optional<std::vector<std::string>> names) {
    proxy->post(SiteDataListed{id, std::move(names)});
  });
}

// The pass's after-effects, then the next one.
void finish_pass(AppState& s, const std::set<std::string>& cleared) {
  CleanupState& c = s.cleanup;
  const PassRequest request = *c.queue.running;
  if (c.plan)
    for (const std::string& origin : c.revisited) c.plan->taken.erase(origin);
  const std::size_t count = c.plan ? complete(c.record, *c.plan, cleared) : 0;
  c.plan.reset();
  save_cleanup_record(s);

  if (counts_as_last_clean(request, count)) {
    c.last = LastClean{count, s.platform->loop().now()};
    push_panel_state(s);
  }
  if (request.sweep == PassKind::CleanNow) toast(s, clean_now_toast(count));
  for (const std::string& site : request.erase) {
    toast(s, erased_toast(site));
    // A page of the erased site still open would write its storage back
    // from memory: it starts again, empty.
    for (Tab& t : s.tabs.list)
      if (!t.ghost && t.view && site_of_address(t.url) == site) t.view->reload();
  }
  if (pass_finished(c.queue)) start_pass(s);
}

std::vector<OpenTab> open_tabs(const AppState& s) {
  std::vector<OpenTab> tabs;
  for (const Tab& t : s.tabs.list) tabs.push_back({t.url, t.ghost});
  return tabs;
}

}  // namespace

void request_cleanup(AppState& s, PassRequest request) {
  if (request_pass(s.cleanup.queue, std::move(request))) start_pass(s);
}

bool cleanup_running(const AppState& s) { return s.cleanup.queue.running.has_value(); }

void site_data_listed(AppState& s, SiteDataListed& e) {
  CleanupState& c = s.cleanup;
  if (e.pass != c.pass || !c.queue.running || c.plan) return;
  if (!e.names) {
    // The engine could not say what it holds: nothing is known cleared, so
    // every origin stays for the next pass.
    finish_pass(s, {});
    return;
  }
  if (e.names->empty() && c.record.origins.empty() && c.queue.running->erase.empty()) {
    finish_pass(s, {});  // nothing held, nothing recorded: nothing to plan
    return;
  }
  // The plan reads every name the engine lists, thousands at times: a
  // worker makes it from copies, and the window stays responsive.
  ProxyPtr proxy = s.proxy;
  s.workers.run([proxy, id = c.pass, request = *c.queue.running, recorded = c.record.origins,
                 kept = s.settings.kept, tabs = open_tabs(s), names = std::move(*e.names)] {
    const std::set<std::string> held(names.begin(), names.end());
    auto planned = std::make_shared<PlannedPass>();
    planned->plan = plan_pass(request, recorded, kept, tabs, held);
    for (auto& [site, site_names] : planned->plan.held_names) {
      planned->names.insert(planned->names.end(), site_names.begin(), site_names.end());
      site_names.clear();  // the site stays listed as holding data
    }
    proxy->post(CleanupPlanned{id, std::move(planned)});
  });
}

void cleanup_planned(AppState& s, CleanupPlanned& e) {
  CleanupState& c = s.cleanup;
  if (e.pass != c.pass || !c.queue.running || c.plan || !e.planned) return;
  c.plan = std::move(e.planned->plan);
  const std::vector<std::string>& names = e.planned->names;
  if (names.empty()) {
    // The engine holds nothing of these sites: they are clean already.
    finish_pass(s, c.plan->sites);
    return;
  }
  ProxyPtr proxy = s.proxy;
  const std::uint64_t id = c.pass;
  s.web->remove_site_data(names, [proxy, id](bool ok) { proxy->post(SiteDataCleared{id, ok}); });
}

void site_data_cleared(AppState& s, SiteDataCleared& e) {
  CleanupState& c = s.cleanup;
  if (e.pass != c.pass || !c.queue.running || !c.plan) return;
  std::set<std::string> cleared;
  for (const std::string& site : c.plan->sites)
    // A failed removal clears only the sites the engine held nothing of.
    if (e.ok || !c.plan->held_names.contains(site)) cleared.insert(site);
  finish_pass(s, cleared);
}

void save_cleanup_record(AppState& s) {
  CleanupState& c = s.cleanup;
  c.save_at.reset();
  if (!c.record.dirty) return;
  // A failed write is tried again at the next change; the record in memory
  // is whole either way.
  if (save_cleanup_file(s.data_dir.cleanup_file, c.record.origins)) c.record.dirty = false;
}

}  // namespace vesk
