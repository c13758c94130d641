#include "main/app/unbuilt_features.h"

#include "main/state/snapshots.h"

namespace vesk {

namespace {

// Making vesk the system's default browser.
constexpr Command kDefaultBrowserCommands[] = {{"dflt.set"}};

void default_browser_panel(AppState&, OrderedJson& j) { j["isDefault"] = false; }

}  // namespace

const Feature& default_browser_feature() {
  static constexpr Feature f{.commands = kDefaultBrowserCommands, .panel = default_browser_panel};
  return f;
}

}  // namespace vesk
