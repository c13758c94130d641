/*
 * Matches a reported key press against the shortcuts in the manifests of running, enabled
 * extensions, and fires the first command that holds it.
 */
#include "main/extensions/ext_commands.h"

#include "extensions/commands.h"
#include "extensions/manifest.h"
#include "main/extensions/ext_popup.h"
#include "main/extensions/ext_runtime.h"

namespace vesk {

void cmd_extension_shortcut(AppState& s, const IpcMessage& m) {
  constexpr std::string_view kPrefix = "key.ext:";
  if (!m.name.starts_with(kPrefix)) return;
  // Only a shortcut of the one form pages report: nothing else is matched.
  auto pressed = normalize_shortcut(std::string_view(m.name).substr(kPrefix.size()));
  if (!pressed) return;
  for (const ExtensionInfo& info : installed_extensions(s)) {
    if (!is_live(s, info.id) || s.settings.disabled_exts.contains(info.id)) continue;
    // Read again at each press, so nothing here goes stale; an unreadable manifest just skips that
    // extension.
    auto manifest = read_manifest(info.dir / "manifest.json");
    if (!manifest) continue;
    for (const ExtensionCommand& c : read_commands(*manifest)) {
      if (c.shortcut != *pressed) continue;
      if (c.name == "_execute_action" || c.name == "_execute_browser_action") toggle_popup(s, info.id, std::nullopt);
      else s.web->extensions().command(info.id, c.name);
      // One press fires one command: on a shared shortcut, the extension listed first wins.
      return;
    }
  }
}

}  // namespace vesk
