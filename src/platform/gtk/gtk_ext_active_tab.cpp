// The activeTab permission in the extension host: the person's gesture on
// an extension (its button, its popup, its menu item, its shortcut) lets it
// reach the tab it was made in for that tab's origin; the rule and its end
// are in extensions/active_tab_rules.h.
#include "extensions/tab_rules.h"
#include "platform/gtk/gtk_ext_parts.h"

namespace vesk::gtk {

using namespace ext_detail;

void GtkExtensionHost::grant_active_tab(const std::string& id) {
  auto it = extensions_.find(id);
  if (it == extensions_.end() || !it->second->running || !tabs_) return;
  for (const TabPlace& p : tabs_->places())
    if (auto seen = seen_.find(p.id); p.active && seen != seen_.end())
      grant_in_tab(*it->second, p.id, view_uri(seen->second->attached->view));
}

void GtkExtensionHost::grant_in_tab(Extension& e, unsigned tab, const std::string& url) {
  // The sites the person keeps it to hold over a gesture too.
  if (e.load.sites && !may_reach_url(Json::object({{"host_permissions", {"<all_urls>"}}}), e.load.sites, url)) return;
  active_tabs_.grant(e.load.id, e.manifest, tab, url);
}

bool GtkExtensionHost::reaches(const Extension& e, unsigned tab, const std::string& url) const {
  return may_reach_url(e.manifest, e.load.sites, url) || active_tabs_.holds(e.load.id, tab, url);
}

bool GtkExtensionHost::sees_details(const Extension& e, const TabFacts& tab) const {
  return may_see_tab_details(e.manifest, e.load.sites, tab.url) || active_tabs_.holds(e.load.id, tab.id, tab.url);
}

}  // namespace vesk::gtk
