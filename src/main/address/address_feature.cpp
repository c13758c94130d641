/*
 * Carries out what the shell asks about addresses: opening a typed text, choosing the search
 * engine and copying a cleaned link. The handlers are reached through kCommands, and panel_section
 * lists the engines beside the current choice. That choice lives in the settings, so cmd_go reads
 * whatever cmd_engine last stored.
 */
#include "main/address/address_feature.h"

#include "main/ipc/toast.h"
#include "main/pages/internal_pages.h"
#include "main/server/internal_urls.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"
#include "settings/settings_file.h"
#include "util/address.h"
#include "util/clean_link.h"
#include "util/go.h"

namespace vesk {

namespace {

void cmd_go(AppState& s, const IpcMessage& m) {
  std::string text = text_arg(m.body, "text");
  Tab* active = active_tab(s);
  // A text dropped on the tab strip asks for a tab of its own, as typing
  // from the settings tab does.
  bool new_tab = flag_arg(m.body, "newtab").value_or(false);
  // decide_go only picks the action; the switch below performs it. There may be no active tab, so
  // its presence is passed as a flag and tested before is_panel is read.
  GoAction a = decide_go(text, s.settings.engine, panel_page_for(text), active != nullptr,
                         new_tab || (active && active->is_panel));
  switch (a.kind) {
    case GoAction::Kind::OpenPanel:
      open_panel(s, a.target);
      break;
    case GoAction::Kind::OpenInNewTab:
      open_url(s, a.target, false);
      break;
    case GoAction::Kind::LoadInActiveTab:
      if (active && active->view) {
        active->view->load_url(a.target);
        // Stored before push_bar_state runs, so the tab already holds the new address by then.
        active->url = a.target;
        active->view->focus();
        push_bar_state(s);
      }
      break;
    case GoAction::Kind::Nothing:
      break;
  }
}

void cmd_engine(AppState& s, const IpcMessage& m) {
  // What is stored is the id of the entry engine_by_id returns, not the raw argument.
  s.settings.engine = std::string(engine_by_id(text_arg(m.body, "id")).id);
  save_settings(s);
  render_internal_pages(s, true);
  refresh_states(s);
}

void cmd_copyclean(AppState& s, const IpcMessage&) {
  Tab* t = current_content_tab(s);
  if (!t || is_internal_url(t->url)) return;
  s.platform->system().copy_text(clean_link(t->url));
  toast(s, "Lien propre copi\xC3\xA9");
}

void panel_section(AppState& s, OrderedJson& j) {
  j["engine"] = s.settings.engine;
  OrderedJson engines = OrderedJson::array();
  for (const auto& e : vesk::engines()) engines.push_back({{"id", e.id}, {"name", e.name}});
  j["engines"] = std::move(engines);
}

constexpr Command kCommands[] = {
    {"go", cmd_go},
    {"engine", cmd_engine},
    {"copyclean", cmd_copyclean},
};

}  // namespace

const Feature& address_feature() {
  static constexpr Feature f{.commands = kCommands, .panel = panel_section};
  return f;
}

}  // namespace vesk
