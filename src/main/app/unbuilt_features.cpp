#include "main/app/unbuilt_features.h"

#include "main/state/snapshots.h"

namespace vesk {

namespace {

// System integration and privacy: kept sites, clean-up, the default browser,
// capture exclusion.
constexpr Command kPrivacyCommands[] = {
    {"dflt.set"}, {"keep"}, {"autoclean"}, {"erasesite"}, {"cleannow"}, {"stream"},
};

void privacy_bar(AppState& s, OrderedJson& j) { j["kept"] = s.settings.kept.contains(active_site(s)); }

void privacy_panel(AppState& s, OrderedJson& j) {
  const Settings& set = s.settings;
  std::string site = active_site(s);
  j["site"] = site;
  j["siteKept"] = set.kept.contains(site);
  j["kept"] = set.kept;
  j["autoclean"] = set.autoclean;
  j["lastClean"] = nullptr;  // no clean-up has run in this session
  j["stream"] = set.anti_stream;
  j["isDefault"] = false;
}

constexpr Command kFavouriteCommands[] = {
    {"fav.toggle"}, {"fav.open"}, {"fav.edit"}, {"fav.del"}, {"fav.home"},
};

void favourites_bar(AppState&, OrderedJson& j) { j["fav"] = {{"can", false}, {"on", false}}; }

void favourites_panel(AppState&, OrderedJson& j) {
  j["favs"] = OrderedJson::array();
  j["fav"] = {{"can", false}, {"on", false}};
}

constexpr Command kDownloadCommands[] = {
    {"dl.open"},   {"dl.show"}, {"dl.cancel"},       {"dl.retry"}, {"dl.remove"},
    {"dl.clear"},  {"dl.ask"},  {"dl.smartscreen"},  {"dl.dir"},   {"dl.dirreset"},
    {"dl.diag"},
};

// The user's Downloads folder ($XDG_DOWNLOAD_DIR, else ~/Downloads).
std::string default_download_dir(AppState& s) {
  System& sys = s.platform->system();
  if (auto d = sys.env("XDG_DOWNLOAD_DIR"); d && !d->empty()) return *d;
  if (auto home = sys.env("HOME"); home && !home->empty()) return *home + "/Downloads";
  return "";
}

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

constexpr Command kGameCommands[] = {{"games.*"}};

void games_side(AppState&, OrderedJson& j) { j["games"] = OrderedJson::array(); }

void games_panel(AppState& s, OrderedJson& j) {
  j["games"] = {{"side", s.settings.games_side}, {"list", OrderedJson::array()},
                {"catalog", OrderedJson::array()}};
}

constexpr Command kAudioCommands[] = {{"audio.*"}};

void audio_panel(AppState& s, OrderedJson& j) {
  const Settings& set = s.settings;
  j["audio"] = {{"devices", OrderedJson::array()}, {"dev", set.audio_device},
                {"vol", set.audio_volume}, {"mute", set.audio_mute}};
}

constexpr Command kBackupCommands[] = {{"backup.*"}};

void backup_panel(AppState& s, OrderedJson& j) {
  j["backup"] = {{"busy", false}, {"auto", s.settings.backup_auto}, {"list", OrderedJson::array()},
                 {"dir", (s.data_dir.root / "sauvegardes").string()}};
}

}  // namespace

const Feature& privacy_feature() {
  static constexpr Feature f{.commands = kPrivacyCommands, .bar = privacy_bar, .panel = privacy_panel};
  return f;
}

const Feature& favourites_feature() {
  static constexpr Feature f{.commands = kFavouriteCommands, .bar = favourites_bar, .panel = favourites_panel};
  return f;
}

const Feature& downloads_feature() {
  static constexpr Feature f{.commands = kDownloadCommands, .bar = downloads_bar, .panel = downloads_panel};
  return f;
}

const Feature& extensions_feature() {
  static constexpr Feature f{.commands = kExtensionCommands, .bar = extensions_bar, .panel = extensions_panel};
  return f;
}

const Feature& games_feature() {
  static constexpr Feature f{.commands = kGameCommands, .side = games_side, .panel = games_panel};
  return f;
}

const Feature& audio_feature() {
  static constexpr Feature f{.commands = kAudioCommands, .panel = audio_panel};
  return f;
}

const Feature& backup_feature() {
  static constexpr Feature f{.commands = kBackupCommands, .panel = backup_panel};
  return f;
}

}  // namespace vesk
