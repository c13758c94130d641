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
  if (it == extensions_.end() || !it->second->running) return;
  if (auto active = active_tab()) grant_in_tab(*it->second, active->first.id, view_uri(active->second->view));
}

void GtkExtensionHost::grant_in_tab(Extension& e, unsigned tab, const std::string& url) {
  // The sites the person keeps it to hold over a gesture too.
  if (!kept_to_url(e.load.sites, url)) return;
  active_tabs_.grant(e.load.id, e.manifest, tab, url);
}

bool GtkExtensionHost::reaches(const Extension& e, unsigned tab, const std::string& url) const {
  return may_reach_url(e.manifest, e.load.sites, url) || active_tabs_.holds(e.load.id, tab, url);
}

bool GtkExtensionHost::sees_details(const Extension& e, const TabFacts& tab) const {
  return may_see_tab_details(e.manifest, e.load.sites, tab.url) || active_tabs_.holds(e.load.id, tab.id, tab.url);
}

}  // namespace vesk::gtk
