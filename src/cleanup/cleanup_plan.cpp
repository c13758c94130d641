#include "cleanup/cleanup_plan.h"

#include <algorithm>

#include "util/site.h"
#include "util/url/host.h"

namespace vesk {

namespace {

// How much a sweep clears: more is stronger. CleanNow over Auto, so that a
// pass the user asked for still reports.
int strength(PassKind k) {
  switch (k) {
    case PassKind::Auto: return 0;
    case PassKind::CleanNow: return 1;
    case PassKind::Start: return 2;
    case PassKind::Quit: return 3;
  }
  return 0;
}

bool spares_open_tabs(PassKind k) { return k == PassKind::CleanNow || k == PassKind::Auto; }

// The site a held-data name stands for; "" when it is no host.
std::string site_of_held(std::string_view name) {
  while (!name.empty() && name.front() == '.') name.remove_prefix(1);
  if (name.empty()) return "";
  // A host as an address would have it (lower case, ASCII form, canonical
  // IP), without parsing a whole address around it: a pass reads thousands.
  auto host = url::parse_host(name, false);
  if (!host || host->text.empty() || host->kind == url::HostKind::Opaque) return "";
  return site_of(host->text);
}

}  // namespace

PassRequest sweep_request(PassKind kind) { return PassRequest{.sweep = kind}; }

PassRequest erase_request(std::string site) {
  PassRequest r;
  if (!site.empty()) r.erase.insert(std::move(site));
  return r;
}

PassRequest merge(PassRequest a, const PassRequest& b) {
  if (b.sweep && (!a.sweep || strength(*b.sweep) > strength(*a.sweep))) a.sweep = b.sweep;
  a.erase.insert(b.erase.begin(), b.erase.end());
  return a;
}

CleanupPlan plan_pass(const PassRequest& request, const std::set<std::string>& recorded,
                      const std::set<std::string>& kept, std::span<const OpenTab> tabs,
                      const std::set<std::string>& held_sites) {
  std::set<std::string> spared;
  if (request.sweep) {
    spared = kept;
    if (spares_open_tabs(*request.sweep))
      for (const OpenTab& t : tabs)
        if (!t.private_tab) spared.insert(site_of_address(t.url));
  }
  // A site with no key never matches: there is nothing to name it by.
  auto matches = [&](const std::string& site) {
    if (site.empty()) return false;
    if (request.erase.contains(site)) return true;
    return request.sweep && !spared.contains(site);
  };

  CleanupPlan plan;
  for (const std::string& origin : recorded) {
    std::string site = site_of_origin(origin);
    if (matches(site)) {
      plan.sites.insert(site);
      plan.origins.insert(origin);
      plan.taken.insert(origin);
    } else {
      plan.stays.insert(origin);
    }
  }
  for (const std::string& name : held_sites) {
    std::string site = site_of_held(name);
    if (!matches(site)) continue;
    plan.held_names[site].insert(name);
    plan.sites.insert(std::move(site));
  }
  // An erased site loses its data even where it was never recorded (its
  // "www." origin reached through a redirect, say).
  for (const std::string& site : request.erase) {
    if (site.empty()) continue;
    plan.sites.insert(site);
    plan.origins.insert("https://" + site);
    if (!is_ip_site(site)) plan.origins.insert("https://www." + site);
    plan.origins.insert("http://" + site);
  }
  return plan;
}

std::size_t complete(CleanupRecord& record, const CleanupPlan& plan, const std::set<std::string>& cleared) {
  for (const std::string& origin : plan.taken) {
    if (!cleared.contains(site_of_origin(origin))) continue;
    if (record.origins.erase(origin) > 0) record.dirty = true;
  }
  return std::ranges::count_if(plan.sites, [&](const std::string& s) { return cleared.contains(s); });
}

}  // namespace vesk
