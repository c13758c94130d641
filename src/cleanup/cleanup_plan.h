#pragma once
// The cleanup pass's choice: which sites lose their cookies and stored data,
// and which recorded origins leave the record once that is done. A pure
// function of the record, the kept sites, the open tabs and the request; the
// platform carries the plan out and reports, site by site, what it cleared.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "cleanup/origins.h"

namespace vesk {

// What a general pass spares besides the kept sites.
enum class PassKind {
  Start,     // at start-up: no tab is spared
  Quit,      // at quit, after the tabs closed: no tab is spared
  CleanNow,  // asked for in the panel: sites open in normal tabs are spared
  Auto,      // a few seconds after leaving a site: as CleanNow
};

struct PassRequest {
  // The general pass; none when only erasing.
  std::optional<PassKind> sweep;
  // Sites erased whatever spares them, kept ones too.
  std::set<std::string> erase;
  bool operator==(const PassRequest&) const = default;
};

PassRequest sweep_request(PassKind kind);
PassRequest erase_request(std::string site);

// One pass that does what both would: the sweep that spares least (quit or
// start over clean now over automatic; a requested clean-now keeps its
// report), the erased sites of both.
PassRequest merge(PassRequest a, const PassRequest& b);

struct OpenTab {
  std::string url;
  bool private_tab = false;
};

struct CleanupPlan {
  // The sites to clear: every cookie and every kind of stored data. Their
  // number is the pass's count.
  std::set<std::string> sites;
  // The origins to clear, for an engine that clears by origin: the record's
  // matching ones, and for an erased site also its https, https://www. and
  // http origins, visited or not.
  std::set<std::string> origins;
  // For an engine that removes its records by name: the held names to
  // remove, by site (a site with none has nothing the engine listed).
  std::map<std::string, std::set<std::string>> held_names;
  // The record's origins this pass takes: they leave the record only once
  // their site is confirmed cleared (complete).
  std::set<std::string> taken;
  // The record's origins that stay.
  std::set<std::string> stays;
};

// held_sites: the names under which the engine reports stored data or
// cookies (a cookie domain's leading "." is ignored); names that are no host
// are skipped. Sites open in private tabs spare nothing: those tabs keep
// their data apart and drop it when they close.
CleanupPlan plan_pass(const PassRequest& request, const std::set<std::string>& recorded,
                      const std::set<std::string>& kept, std::span<const OpenTab> tabs,
                      const std::set<std::string>& held_sites = {});

// The confirm step: the origins the plan took whose site is in cleared leave
// the record (then dirty); an origin of a site whose clearing failed or was
// cut short stays for the next pass. Returns how many of the plan's sites
// were cleared.
std::size_t complete(CleanupRecord& record, const CleanupPlan& plan, const std::set<std::string>& cleared);

}  // namespace vesk
