#include "main/app/unbuilt_features.h"

#include "main/state/snapshots.h"
#include "main/downloads/engine_downloads.h"

namespace vesk {

namespace {

// Making vesk the system's default browser.
constexpr Command kDefaultBrowserCommands[] = {{"dflt.set"}};

void default_browser_panel(AppState&, OrderedJson& j) { j["isDefault"] = false; }

constexpr Command kDownloadCommands[] = {
    {"dl.open"},   {"dl.show"}, {"dl.cancel"},       {"dl.retry"}, {"dl.remove"},
    {"dl.clear"},  {"dl.ask"},  {"dl.smartscreen"},  {"dl.dir"},   {"dl.dirreset"},
    {"dl.diag"},
};

// The user's download folder, as the desktop names it.
std::string default_download_dir(AppState& s) { return s.platform->system().download_dir().string(); }

void downloads_bar(AppState&, OrderedJson& j) { j["dl"] = {{"count", 0}, {"running", 0}, {"progress", -1}}; }

void downloads_panel(AppState& s, OrderedJson& j) {
  const Settings& set = s.settings;
  j["dl"] = OrderedJson::array();
  j["dlcfg"] = {{"smartscreen", set.smartscreen}, {"ask", set.dl_ask},
                {"dir", set.dl_dir.empty() ? default_download_dir(s) : set.dl_dir},
                {"custom", !set.dl_dir.empty()}};
}

constexpr Command kExtensionCommands[] = {
    {"ext.search"}, {"ext.add"},   {"ext.update"},  {"ext.store"},   {"ext.del"},
    {"ext.toggle"}, {"ext.popup"}, {"ext.open"},    {"ext.options"}, {"ext.pin"},
    {"ext.move"},   {"ext.details"}, {"ext.sites"}, {"ext.siteadd"}, {"ext.sitedel"},
    {"ext.folder"}, {"ext.unpacked"},
};

void extensions_bar(AppState&, OrderedJson& j) { j["pinned"] = OrderedJson::array(); }

void extensions_panel(AppState& s, OrderedJson& j) {
  j["ext"] = {{"installed", OrderedJson::array()}, {"popular", OrderedJson::array()},
              {"query", ""}, {"found", OrderedJson::array()}, {"searching", false},
              {"busy", false}, {"msg", ""}, {"restart", false}, {"open", nullptr},
              {"detail", nullptr}, {"updating", false}, {"ready", true},
              {"pins", s.settings.pinned_exts}};
}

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

const Feature& downloads_feature() {
  // Until the download manager exists, the engine saves each file itself
  // (engine_downloads.h): only its toasts come through here.
  static constexpr Feature f{.commands = kDownloadCommands, .on_event = engine_download_event,
                             .bar = downloads_bar, .panel = downloads_panel};
  return f;
}

const Feature& extensions_feature() {
  static constexpr Feature f{.commands = kExtensionCommands, .bar = extensions_bar, .panel = extensions_panel};
  return f;
}

const Feature& backup_feature() {
  static constexpr Feature f{.commands = kBackupCommands, .panel = backup_panel};
  return f;
}

}  // namespace vesk
