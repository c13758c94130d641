/*
 * Carries out shell commands for the panel, tabs, address input, search engine and language.
 * Arguments come from the message body through readers that replace a bad value with a default,
 * and the work is passed on to the tab, view and page code. Handlers that change a setting store
 * it in memory first, then save it, then redraw what depends on it.
 */
#include "main/ipc/commands.h"

#include "main/app/quit.h"
#include "main/ipc/toast.h"
#include "main/pages/internal_pages.h"
#include "main/server/internal_urls.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"
#include "main/views/views.h"
#include "settings/i18n/language.h"
#include "settings/settings_file.h"
#include "util/address.h"
#include "util/clean_link.h"
#include "util/go.h"

namespace vesk {

namespace {
// An optional page name: absent when missing or not a string.
std::optional<std::string> page_arg(const Json& body) {
  if (!body.is_object() || !body.contains("page") || !body["page"].is_string()) return std::nullopt;
  return body["page"].get<std::string>();
}
}  // namespace

void cmd_ready(AppState& s, const IpcMessage&) {
  s.shell_ready = true;
  forget_side_cache(s);
  refresh_states(s);
}

void cmd_panel(AppState& s, const IpcMessage& m) {
  // Without a boolean "open" the panel toggles; true opens it and false closes it.
  auto open = flag_arg(m.body, "open");
  if (!open) toggle_panel(s, page_arg(m.body));
  else if (*open) open_panel(s, page_arg(m.body));
  else close_popup(s);
}

void cmd_key(AppState& s, const IpcMessage& m) { key_action(s, text_arg(m.body, "a")); }

void cmd_devtools(AppState& s, const IpcMessage&) { open_devtools(s); }

void cmd_restart(AppState& s, const IpcMessage&) { request_quit(s, true); }

void cmd_select(AppState& s, const IpcMessage& m) {
  select_tab(s, id_arg(m.body, "id"), flag_arg(m.body, "focus").value_or(true));
}

void cmd_close(AppState& s, const IpcMessage& m) { close_tab(s, id_arg(m.body, "id")); }

void cmd_tabfocus(AppState& s, const IpcMessage&) { focus_active_tab(s); }

void cmd_tabs_order(AppState& s, const IpcMessage& m) {
  std::vector<TabId> ids;
  if (m.body.is_object() && m.body.contains("ids") && m.body["ids"].is_array()) {
    // With 3 tabs the limit is 3 * 2 + 16 = 22, so the rest of a longer array is not read. Entries
    // that are not non-negative integers are skipped but still count towards the limit.
    const Json& arr = m.body["ids"];
    // More ids than tabs can only repeat or name nothing.
    std::size_t limit = std::min(arr.size(), s.tabs.size() * 2 + 16);
    for (std::size_t i = 0; i < limit; ++i) {
      const Json& v = arr[i];
      if (v.is_number_unsigned()) ids.push_back(static_cast<TabId>(v.get<std::uint64_t>()));
      else if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
        ids.push_back(static_cast<TabId>(v.get<std::int64_t>()));
    }
  }
  // Also reached with an empty list, when "ids" is missing or not an array.
  reorder_tabs(s, ids);
}

void cmd_go(AppState& s, const IpcMessage& m) {
  std::string text = text_arg(m.body, "text");
  Tab* active = active_tab(s);
  // decide_go only chooses the action; the switch below performs it.
  GoAction a = decide_go(text, s.settings.engine, panel_page_for(text), active != nullptr,
                         active && active->is_panel);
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
        // Stored at once rather than when the page has loaded, so the bar state pushed below is
        // built with the new address in place.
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
  // What is stored is the id of the engine the lookup returned, not the text of the message.
  s.settings.engine = std::string(engine_by_id(text_arg(m.body, "id")).id);
  save_settings(s.data_dir.settings_file, s.settings);
  // A reload is needed because the engine's name and search prefix are written into the start
  // page's HTML; the script update used otherwise carries only the look and the tiles.
  render_internal_pages(s, true);
  refresh_states(s);
}

void cmd_lang(AppState& s, const IpcMessage& m) {
  std::string id = text_arg(m.body, "id");
  s.settings.lang = is_known_language(id) ? id : "";
  save_settings(s.data_dir.settings_file, s.settings);
  rebuild_bar_for_language(s);
}

void cmd_copyclean(AppState& s, const IpcMessage&) {
  Tab* t = current_content_tab(s);
  // With no content tab, or on an internal page, the clipboard is left as it was and no toast
  // appears.
  if (!t || is_internal_url(t->url)) return;
  s.platform->system().copy_text(clean_link(t->url));
  toast(s, "Lien propre copi\xC3\xA9");
}

}  // namespace vesk
