#include "main/app/unbuilt_features.h"

#include "main/state/snapshots.h"

namespace vesk {

namespace {

// Making vesk the system's default browser.
constexpr Command kDefaultBrowserCommands[] = {{"dflt.set"}};

void default_browser_panel(AppState&, OrderedJson& j) { j["isDefault"] = false; }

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

}  // namespace

const Feature& default_browser_feature() {
  static constexpr Feature f{.commands = kDefaultBrowserCommands, .panel = default_browser_panel};
  return f;
}

const Feature& extensions_feature() {
  static constexpr Feature f{.commands = kExtensionCommands, .bar = extensions_bar, .panel = extensions_panel};
  return f;
}

}  // namespace vesk
