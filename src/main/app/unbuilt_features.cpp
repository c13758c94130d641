/*
 * Registers the extensions and backup features with commands that do nothing and snapshot members
 * that are mostly empty lists and idle flags. The pinned extensions, the automatic backup setting
 * and the backup directory still come from the state.
 */
#include "main/app/unbuilt_features.h"

#include "main/state/snapshots.h"

namespace vesk {

namespace {

// No handler is given, so find_command returns null for these names, just as it does for an
// unclaimed one.
constexpr Command kExtensionCommands[] = {
    {"ext.search"}, {"ext.add"},   {"ext.update"},  {"ext.store"},   {"ext.del"},
    {"ext.toggle"}, {"ext.popup"}, {"ext.open"},    {"ext.options"}, {"ext.pin"},
    {"ext.move"},   {"ext.details"}, {"ext.sites"}, {"ext.siteadd"}, {"ext.sitedel"},
    {"ext.folder"}, {"ext.unpacked"},
};

void extensions_bar(AppState&, OrderedJson& j) { j["pinned"] = OrderedJson::array(); }

void extensions_panel(AppState& s, OrderedJson& j) {
  // Only pins reflects the settings; the other members are constants describing an idle, empty
  // list.
  j["ext"] = {{"installed", OrderedJson::array()}, {"popular", OrderedJson::array()},
              {"query", ""}, {"found", OrderedJson::array()}, {"searching", false},
              {"busy", false}, {"msg", ""}, {"restart", false}, {"open", nullptr},
              {"detail", nullptr}, {"updating", false}, {"ready", true},
              {"pins", s.settings.pinned_exts}};
}

// The trailing '*' claims every name that starts with "backup." in a single entry.
constexpr Command kBackupCommands[] = {{"backup.*"}};

void backup_panel(AppState& s, OrderedJson& j) {
  j["backup"] = {{"busy", false}, {"auto", s.settings.backup_auto}, {"list", OrderedJson::array()},
                 {"dir", (s.data_dir.root / "sauvegardes").string()}};
}

}  // namespace

const Feature& extensions_feature() {
  static constexpr Feature f{.commands = kExtensionCommands, .bar = extensions_bar, .panel = extensions_panel};
  return f;
}

const Feature& backup_feature() {
  static constexpr Feature f{.commands = kBackupCommands, .panel = backup_panel};
  return f;
}

}  // namespace vesk
