#include "main/state/snapshots.h"

#include "main/app/feature.h"
#include "util/address.h"
#include "util/site.h"

namespace vesk {

namespace {

OrderedJson build(AppState& s, SnapshotSection Feature::*section) {
  OrderedJson j = OrderedJson::object();
  for (const Feature* f : features())
    if (SnapshotSection add = f->*section) add(s, j);
  return j;
}

std::string script_for(const OrderedJson& j) {
  return "window.veskState && veskState(" + json_for_script(j) + ")";
}

}  // namespace

std::string active_site(AppState& s) {
  Tab* t = active_tab(s);
  if (!t || t->is_panel) return "";
  auto host = host_of(t->url);
  return host ? site_of(*host) : "";
}

OrderedJson bar_snapshot(AppState& s) { return build(s, &Feature::bar); }
OrderedJson side_snapshot(AppState& s) { return build(s, &Feature::side); }
OrderedJson panel_snapshot(AppState& s) { return build(s, &Feature::panel); }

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
  for (auto& t : s.tabs.list) {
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
