#include "main/ipc/dispatch.h"

#include <algorithm>
#include <array>
#include <utility>

#include "main/app/quit.h"
#include "main/ipc/args.h"
#include "main/ipc/commands.h"
#include "main/ipc/look_group.h"
#include "main/ipc/vault_group.h"
#include "main/tabs/tabs.h"
#include "vault/secret.h"

namespace vesk {

namespace {

using Handler = void (*)(AppState&, const IpcMessage&);

void look_command(AppState& s, const IpcMessage& m) {
  if (auto h = find_look_command(m.name)) h(s, m);
}

// Every command the shell page sends. A null handler belongs to a part of
// the browser this build does not have yet: the command does nothing.
const std::pair<std::string_view, Handler> kPlainCommands[] = {
    // Shell, panel and window.
    {"ready", cmd_ready}, {"panel", cmd_panel}, {"key", cmd_key},
    {"devtools", cmd_devtools}, {"restart", cmd_restart},
    // Tabs.
    {"select", cmd_select}, {"close", cmd_close}, {"tabfocus", cmd_tabfocus},
    {"tabs.order", cmd_tabs_order},
    // Address input and links.
    {"go", cmd_go}, {"engine", cmd_engine}, {"copyclean", cmd_copyclean},
    // Favourites.
    {"fav.toggle", nullptr}, {"fav.open", nullptr}, {"fav.edit", nullptr},
    {"fav.del", nullptr}, {"fav.home", nullptr},
    // Appearance and language.
    {"theme", look_command}, {"custom", look_command}, {"bgimage", look_command},
    {"bgclear", look_command}, {"bgfx", look_command}, {"logo.pick", look_command},
    {"logo.clear", look_command}, {"logo.size", look_command}, {"lang", cmd_lang},
    // Downloads.
    {"dl.open", nullptr}, {"dl.show", nullptr}, {"dl.cancel", nullptr}, {"dl.retry", nullptr},
    {"dl.remove", nullptr}, {"dl.clear", nullptr}, {"dl.ask", nullptr},
    {"dl.smartscreen", nullptr}, {"dl.dir", nullptr}, {"dl.dirreset", nullptr},
    {"dl.diag", nullptr},
    // Extensions.
    {"ext.search", nullptr}, {"ext.add", nullptr}, {"ext.update", nullptr},
    {"ext.store", nullptr}, {"ext.del", nullptr}, {"ext.toggle", nullptr},
    {"ext.popup", nullptr}, {"ext.open", nullptr}, {"ext.options", nullptr},
    {"ext.pin", nullptr}, {"ext.move", nullptr}, {"ext.details", nullptr},
    {"ext.sites", nullptr}, {"ext.siteadd", nullptr}, {"ext.sitedel", nullptr},
    {"ext.folder", nullptr}, {"ext.unpacked", nullptr},
    // System integration, privacy.
    {"dflt.set", nullptr}, {"keep", nullptr}, {"autoclean", nullptr}, {"erasesite", nullptr},
    {"cleannow", nullptr}, {"stream", nullptr},
};

// Groups routed by prefix; within a group the full name is compared.
struct Group {
  std::array<std::string_view, 2> prefixes;
  Handler (*find)(std::string_view name);
};
Handler not_built(std::string_view) { return nullptr; }
const Group kGroups[] = {
    {{"vault.", "login."}, find_vault_command},
    {{"games.", ""}, not_built},
    {{"backup.", ""}, not_built},
    {{"mytheme.", ""}, find_my_theme_command},
    {{"audio.", ""}, not_built},
};

Handler find_plain(std::string_view name) {
  for (const auto& [n, h] : kPlainCommands)
    if (n == name) return h;
  return nullptr;
}

const Group* group_of(std::string_view name) {
  for (const auto& g : kGroups)
    for (auto p : g.prefixes)
      if (!p.empty() && name.starts_with(p)) return &g;
  return nullptr;
}

}  // namespace

void dispatch_command(AppState& s, std::string& body) {
  IpcMessage m = decode_message(IpcMessage::Kind::Shell, std::nullopt, body);
  if (m.name.empty()) return;
  const Group* g = group_of(m.name);
  Handler h = g ? g->find(m.name) : find_plain(m.name);
  if (h) h(s, m);
  if (m.name.starts_with("vault.") || m.name.starts_with("login.")) {
    wipe_json_texts(m.body);
    wipe_string(body);
  }
}

void wipe_json_texts(Json& j) {
  if (j.is_string()) wipe_string(j.get_ref<std::string&>());
  else if (j.is_structured())
    for (Json& v : j) wipe_json_texts(v);
}

}  // namespace vesk
