#include "main/app/unbuilt_features.h"

#include "main/state/snapshots.h"

namespace vesk {

namespace {

// Making vesk the system's default browser.
constexpr Command kDefaultBrowserCommands[] = {{"dflt.set"}};

void default_browser_panel(AppState&, OrderedJson& j) { j["isDefault"] = false; }

constexpr Command kBackupCommands[] = {{"backup.*"}};

void backup_panel(AppState& s, OrderedJson& j) {
  j["backup"] = {{"busy", false}, {"auto", s.settings.backup_auto}, {"list", OrderedJson::array()},
                 {"dir", (s.data_dir.root / "sauvegardes").string()}};
}

}  // namespace

const Feature& default_browser_feature() {
  static constexpr Feature f{.commands = kDefaultBrowserCommands, .panel = default_browser_panel};
  return f;
}

const Feature& backup_feature() {
  static constexpr Feature f{.commands = kBackupCommands, .panel = backup_panel};
  return f;
}

}  // namespace vesk
